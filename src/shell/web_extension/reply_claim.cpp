// The web process half of the command exchange and the binary reply path. It
// gives our page three functions: __TESSALINE_INVOKE__(command, args, done),
// which sends the invocation to the program and hands the page its answer, a
// raw body as an ArrayBuffer read from the sealed memory file the program
// replies with; __TESSALINE_ARGS_PIECE__(upload, piece), which takes large
// arguments in pieces ahead of their invocation; and
// __TESSALINE_CLAIM_BODY__(token, done) for a body held under a token. Frames
// of other origins and pages that are not ours never see them.
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <glib-unix.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "shell/carrier_trace.hpp"
#include "shell/reply_channel.hpp"
#include "shell/socket_record.hpp"

namespace tessaline::shell {
namespace {

std::string& page_origin() {
  static std::string origin;
  return origin;
}

bool shows_our_origin(const char* uri) {
  const std::string& origin = page_origin();
  if (uri == nullptr || origin.empty()) return false;
  const std::size_t n = origin.size();
  return std::strncmp(uri, origin.c_str(), n) == 0 && (uri[n] == '/' || uri[n] == '\0');
}

bool shows_our_origin(WebKitFrame* frame) { return shows_our_origin(webkit_frame_get_uri(frame)); }

struct ObjectUnref {
  void operator()(gpointer p) const {
    if (p != nullptr) g_object_unref(p);
  }
};
template <class T>
using Ref = std::unique_ptr<T, ObjectUnref>;

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};

bool read_whole(int fd, char* out, gsize size, std::string& error) {
  gsize done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, out + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "memory file: short read";
      return false;
    }
    done += static_cast<gsize>(n);
  }
  return true;
}

// Reads the whole memory file into an ArrayBuffer of the page. Memory from
// outside the engine's heap is refused in the web process, so this is the
// one copy the body takes on this side. A spare buffer the page gave back is
// filled instead of a fresh one when its length is the body's: every byte is
// overwritten, and a failed read answers no buffer at all.
Ref<JSCValue> read_body(JSCContext* context, int fd, JSCValue* spare, std::string& error) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_size < 0) {
    error = std::string("memory file: ") + std::strerror(errno);
    return nullptr;
  }
  const auto size = static_cast<gsize>(info.st_size);
  if (spare != nullptr && size > 0 && jsc_value_is_array_buffer(spare) &&
      jsc_value_array_buffer_get_size(spare) == size) {
    auto* out = static_cast<char*>(jsc_value_array_buffer_get_data(spare, nullptr));
    carrier_trace("buffer-ready");
    if (out == nullptr || !read_whole(fd, out, size, error)) return nullptr;
    return Ref<JSCValue>(JSC_VALUE(g_object_ref(spare)));
  }
  Ref<JSCValue> array(jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size));
  if (!array || !jsc_value_is_typed_array(array.get())) {
    error = "Out of memory for the reply body";
    return nullptr;
  }
  auto* out = static_cast<char*>(jsc_value_typed_array_get_data(array.get(), nullptr));
  carrier_trace("buffer-ready");
  if (!read_whole(fd, out, size, error)) return nullptr;
  return Ref<JSCValue>(jsc_value_typed_array_get_buffer(array.get()));
}

// The one descriptor a reply carries, read whole.
Ref<JSCValue> read_sent_body(JSCContext* context, WebKitUserMessage* reply, JSCValue* spare, std::string& error) {
  GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
  if (fds == nullptr || g_unix_fd_list_get_length(fds) != 1) {
    error = "memory file: not received";
    return nullptr;
  }
  FdCloser file{g_unix_fd_list_get(fds, 0, nullptr)};
  if (file.fd < 0) {
    error = "memory file: not received";
    return nullptr;
  }
  return read_body(context, file.fd, spare, error);
}

// Ties the page's clock to the monotonic one for the benchmark's trace.
void trace_page_clock(const char* leg) {
  if (!carrier_tracing()) return;
  const auto at = monotonic_ns();
  Ref<JSCValue> now(jsc_context_evaluate(jsc_context_get_current(), "performance.now()", -1));
  carrier_trace(leg, std::to_string(jsc_value_to_double(now.get())), at);
}

void answer(JSCValue* done, JSCValue* body, const std::string& error) {
  JSCContext* context = jsc_value_get_context(done);
  Ref<JSCValue> value(body ? JSC_VALUE(g_object_ref(body)) : jsc_value_new_null(context));
  Ref<JSCValue> message(body ? jsc_value_new_undefined(context) : jsc_value_new_string(context, error.c_str()));
  Ref<JSCValue> result(
      jsc_value_function_call(done, JSC_TYPE_VALUE, value.get(), JSC_TYPE_VALUE, message.get(), G_TYPE_NONE));
}

void on_claim_answered(GObject* page, GAsyncResult* result, gpointer data) {
  Ref<JSCValue> done(static_cast<JSCValue*>(data));
  GError* failure = nullptr;
  Ref<WebKitUserMessage> reply(webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &failure));
  std::string error = kNoSuchBody;
  if (!reply) {
    error = failure->message;
    g_error_free(failure);
    return answer(done.get(), nullptr, error);
  }
  const char* name = webkit_user_message_get_name(reply.get());
  GVariant* params = webkit_user_message_get_parameters(reply.get());
  if (std::strcmp(name, kNoBodyMessage) == 0 && params && g_variant_is_of_type(params, G_VARIANT_TYPE_STRING))
    error = g_variant_get_string(params, nullptr);
  if (std::strcmp(name, kBodyMessage) != 0) return answer(done.get(), nullptr, error);
  carrier_trace("extension-got-body");
  Ref<JSCValue> body = read_sent_body(jsc_value_get_context(done.get()), reply.get(), nullptr, error);
  carrier_trace("pread-done");
  answer(done.get(), body.get(), error);
  carrier_trace("page-answered");
}

// Calls done(kind, body): the JSON text for "json" and "error", the buffer
// for "binary", or (null, reason) when the exchange itself failed.
void settle(JSCValue* done, const char* kind, JSCValue* body) {
  JSCContext* context = jsc_value_get_context(done);
  Ref<JSCValue> kind_value(kind ? jsc_value_new_string(context, kind) : jsc_value_new_null(context));
  Ref<JSCValue> result(
      jsc_value_function_call(done, JSC_TYPE_VALUE, kind_value.get(), JSC_TYPE_VALUE, body, G_TYPE_NONE));
}

void settle_failure(JSCValue* done, const std::string& reason) {
  Ref<JSCValue> text(jsc_value_new_string(jsc_value_get_context(done), reason.c_str()));
  settle(done, nullptr, text.get());
}

// What an invocation waits with: the page's callback and the spare buffer it
// offered, if any.
struct PendingInvoke {
  Ref<JSCValue> done;
  Ref<JSCValue> spare;
};

void on_invoke_answered(GObject* page, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingInvoke> pending(static_cast<PendingInvoke*>(data));
  Ref<JSCValue> done = std::move(pending->done);
  GError* failure = nullptr;
  Ref<WebKitUserMessage> reply(webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &failure));
  carrier_trace("extension-got-reply");
  if (!reply) {
    const std::string reason = failure->message;
    g_error_free(failure);
    return settle_failure(done.get(), reason);
  }
  GVariant* params = webkit_user_message_get_parameters(reply.get());
  if (std::strcmp(webkit_user_message_get_name(reply.get()), kReplyMessage) != 0 || params == nullptr ||
      !g_variant_is_of_type(params, G_VARIANT_TYPE("(ss)")))
    return settle_failure(done.get(), "Malformed reply");
  const char* kind = nullptr;
  const char* text = nullptr;
  g_variant_get(params, "(&s&s)", &kind, &text);
  JSCContext* context = jsc_value_get_context(done.get());
  if (std::strcmp(kind, kReplyBinary) != 0) {
    Ref<JSCValue> body(jsc_value_new_string(context, text));
    return settle(done.get(), std::strcmp(kind, kReplyJson) == 0 ? kReplyJson : kReplyError, body.get());
  }
  std::string error;
  Ref<JSCValue> body = read_sent_body(context, reply.get(), pending->spare.get(), error);
  carrier_trace("pread-done");
  if (!body) return settle_failure(done.get(), error);
  settle(done.get(), kReplyBinary, body.get());
  carrier_trace("page-answered");
}

// The page's command socket, from the program once per load of our page:
// invocations are written to it and their replies and the program's events
// read from it on this process's main loop. Gone with the document.
struct CommandChannel {
  int fd = -1;
  guint watch = 0;
  std::uint32_t last_call = 0;
  std::map<std::uint32_t, PendingInvoke> pending;
  WebKitWebPage* page = nullptr;
  std::string buffer;
  ~CommandChannel() {
    if (watch != 0) g_source_remove(watch);
    if (fd >= 0) close(fd);
  }
};

// The script context of our page's current document, for events.
Ref<JSCContext>& page_context() {
  static Ref<JSCContext> context;
  return context;
}

std::unique_ptr<CommandChannel>& channel() {
  static std::unique_ptr<CommandChannel> current;
  return current;
}

// A body sent as a file: read whole as text.
bool read_text(int fd, std::string& out, std::string& error) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_size < 0) {
    error = std::string("memory file: ") + std::strerror(errno);
    return false;
  }
  out.resize(static_cast<std::size_t>(info.st_size));
  return read_whole(fd, out.data(), out.size(), error);
}

void deliver_event(WebKitWebPage* page, const std::string& body) {
  const std::size_t split = body.find('\0');
  if (split == std::string::npos) return;
  JSCContext* context = page_context().get();
  if (context == nullptr || !shows_our_origin(webkit_web_page_get_uri(page))) return;
  Ref<JSCValue> hook(jsc_context_get_value(context, "__TESSALINE_IPC__"));
  if (!hook || !jsc_value_is_object(hook.get())) return;
  Ref<JSCValue> name(jsc_value_new_string(context, body.substr(0, split).c_str()));
  const std::string payload_text = body.substr(split + 1);
  Ref<JSCValue> payload(jsc_value_new_from_json(context, payload_text.c_str()));
  if (!payload) payload.reset(jsc_value_new_null(context));
  Ref<JSCValue> result(jsc_value_object_invoke_method(hook.get(), "event", JSC_TYPE_VALUE, name.get(), JSC_TYPE_VALUE,
                                                      payload.get(), G_TYPE_NONE));
}

void answer_record(PendingInvoke& pending, SocketRecord& record) {
  FdCloser file{record.fd};
  Ref<JSCValue> done = std::move(pending.done);
  JSCContext* context = jsc_value_get_context(done.get());
  std::string error;
  if (record.kind == kRecordBinary) {
    if (file.fd < 0) return settle_failure(done.get(), "memory file: not received");
    Ref<JSCValue> body = read_body(context, file.fd, pending.spare.get(), error);
    carrier_trace("pread-done");
    if (!body) return settle_failure(done.get(), error);
    settle(done.get(), kReplyBinary, body.get());
    carrier_trace("page-answered");
    return;
  }
  if (file.fd >= 0 && !read_text(file.fd, record.body, error)) return settle_failure(done.get(), error);
  Ref<JSCValue> body(jsc_value_new_string(context, record.body.c_str()));
  settle(done.get(), record.kind == kRecordJson ? kReplyJson : kReplyError, body.get());
}

void drop_channel(const char* reason) {
  std::unique_ptr<CommandChannel> gone = std::move(channel());
  if (!gone) return;
  for (auto& [call, pending] : gone->pending) settle_failure(pending.done.get(), reason);
}

gboolean on_channel_readable(gint, GIOCondition, gpointer) {
  CommandChannel* current = channel().get();
  if (current == nullptr) return G_SOURCE_REMOVE;
  for (;;) {
    SocketRecord record;
    const ReceiveStatus status = receive_record(current->fd, current->buffer, record, false);
    if (status == ReceiveStatus::WouldBlock) return G_SOURCE_CONTINUE;
    if (status == ReceiveStatus::Closed) {
      current->watch = 0;  // removed by returning G_SOURCE_REMOVE
      drop_channel("The command channel closed");
      return G_SOURCE_REMOVE;
    }
    if (status == ReceiveStatus::Malformed) continue;
    if (record.kind == kRecordEvent) {
      FdCloser file{record.fd};
      std::string error;
      if (file.fd >= 0 && !read_text(file.fd, record.body, error)) continue;
      deliver_event(current->page, record.body);
    } else {
      carrier_trace("extension-got-reply");
      auto found = current->pending.find(record.call);
      if (found == current->pending.end()) {
        FdCloser stray{record.fd};
        continue;
      }
      PendingInvoke pending = std::move(found->second);
      current->pending.erase(found);
      answer_record(pending, record);
    }
    // A callback may have navigated and dropped the channel.
    if (channel().get() != current) return G_SOURCE_REMOVE;
  }
}

void on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message), kChannelMessage) != 0) return;
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (fds == nullptr || g_unix_fd_list_get_length(fds) != 1) return;
  int fd = g_unix_fd_list_get(fds, 0, nullptr);
  if (fd < 0) return;
  if (!shows_our_origin(webkit_web_page_get_uri(page))) {
    close(fd);
    return;
  }
  drop_channel("The command channel was replaced");
  auto fresh = std::make_unique<CommandChannel>();
  fresh->fd = fd;
  fresh->page = page;
  fresh->watch =
      g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_channel_readable, nullptr);
  channel() = std::move(fresh);
}

// Writes the invocation to the socket, its arguments inline or, with
// `args_file`, in that sealed file; false when there is no socket or inline
// arguments do not fit one record, and the message exchange takes it.
bool invoke_over_socket(const char* command, std::string_view args, int args_file, PendingInvoke& pending) {
  CommandChannel* current = channel().get();
  if (current == nullptr) return false;
  const std::size_t name_size = std::strlen(command) + 1;
  if (args_file < 0 && name_size + args.size() > kMaxInlineRecord) return false;
  std::string body = std::string(command) + '\0';
  if (args_file < 0) body.append(args);
  std::uint32_t call = ++current->last_call;
  if (call == 0) call = ++current->last_call;
  const bool sent = send_record(current->fd, call, kRecordInvoke, body, args_file);
  if (!sent) {
    drop_channel("The command channel closed");
    return false;
  }
  current->pending.emplace(call, std::move(pending));
  return true;
}

void invoke_by_message(const char* command, const char* args, PendingInvoke waiting, gpointer page) {
  auto* pending = new PendingInvoke(std::move(waiting));
  webkit_web_page_send_message_to_view(WEBKIT_WEB_PAGE(page),
                                       webkit_user_message_new(kInvokeMessage, g_variant_new("(ss)", command, args)),
                                       nullptr, on_invoke_answered, pending);
}

// Arguments the page hands over in pieces, one short task each, before the
// invocation that sends them: each upload is a memory file the pieces are
// written to as they come, so no task of the page's converts or copies the
// whole text. Uploads belong to the document.
struct ArgumentUpload {
  int fd = -1;
  ArgumentUpload() = default;
  ArgumentUpload(ArgumentUpload&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  ArgumentUpload& operator=(ArgumentUpload&&) = delete;
  ~ArgumentUpload() {
    if (fd >= 0) close(fd);
  }
};

std::map<std::uint32_t, ArgumentUpload>& uploads() {
  static std::map<std::uint32_t, ArgumentUpload> open;
  return open;
}

bool upload_number(JSCValue* value, std::uint32_t& out) {
  if (!jsc_value_is_number(value)) return false;
  const double number = jsc_value_to_double(value);
  if (!(number >= 0 && number <= 4294967295.0) || number != static_cast<double>(static_cast<std::uint32_t>(number)))
    return false;
  out = static_cast<std::uint32_t>(number);
  return true;
}

bool append_piece(ArgumentUpload& upload, std::string_view piece, std::string& error) {
  if (upload.fd < 0) upload.fd = memfd_create("tessaline-request", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (upload.fd < 0) {
    error = std::string("memory file: ") + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < piece.size()) {
    const ssize_t n = write(upload.fd, piece.data() + done, piece.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::string("memory file: ") + std::strerror(n < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Answers whether the piece was taken; a failed upload is dropped whole.
gboolean take_args_piece(JSCValue* upload, const char* piece, gpointer) {
  std::uint32_t number = 0;
  if (!upload_number(upload, number) || piece == nullptr) return FALSE;
  std::string error;
  if (append_piece(uploads()[number], piece, error)) return TRUE;
  uploads().erase(number);
  return FALSE;
}

// Sends an upload's pieces, then `args`, as the invocation's arguments.
void invoke_with_upload(const char* command, const char* args, std::uint32_t number, PendingInvoke waiting,
                        gpointer page) {
  auto found = uploads().find(number);
  if (found == uploads().end()) return settle_failure(waiting.done.get(), "The arguments were not received");
  ArgumentUpload upload = std::move(found->second);
  uploads().erase(found);
  std::string error;
  if (!append_piece(upload, args, error)) return settle_failure(waiting.done.get(), error);
  if (fcntl(upload.fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
    return settle_failure(waiting.done.get(), std::string("memory file: ") + std::strerror(errno));
  if (invoke_over_socket(command, {}, upload.fd, waiting)) return;
  // No socket yet: the message exchange takes the text whole.
  std::string text;
  if (!read_text(upload.fd, text, error)) return settle_failure(waiting.done.get(), error);
  invoke_by_message(command, text.c_str(), std::move(waiting), page);
}

void invoke_command(const char* command, const char* args, JSCValue* done, JSCValue* spare, JSCValue* upload,
                    gpointer page) {
  if (!jsc_value_is_function(done)) {
    jsc_context_throw(jsc_context_get_current(), "The third argument must be a function");
    return;
  }
  trace_page_clock("invoke-sent");
  PendingInvoke waiting{Ref<JSCValue>(JSC_VALUE(g_object_ref(done))),
                        jsc_value_is_array_buffer(spare) ? Ref<JSCValue>(JSC_VALUE(g_object_ref(spare))) : nullptr};
  std::uint32_t number = 0;
  if (upload_number(upload, number)) return invoke_with_upload(command, args, number, std::move(waiting), page);
  if (invoke_over_socket(command, args, -1, waiting)) return;
  invoke_by_message(command, args, std::move(waiting), page);
}

void claim_body(const char* token, JSCValue* done, gpointer page) {
  if (!jsc_value_is_function(done)) {
    jsc_context_throw(jsc_context_get_current(), "The second argument must be a function");
    return;
  }
  trace_page_clock("claim-sent");
  webkit_web_page_send_message_to_view(WEBKIT_WEB_PAGE(page),
                                       webkit_user_message_new(kClaimBodyMessage, g_variant_new_string(token)), nullptr,
                                       on_claim_answered, g_object_ref(done));
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  // A socket belongs to one document; the program hands the next one out.
  channel().reset();
  uploads().clear();
  page_context().reset();
  if (!shows_our_origin(frame)) return;
  Ref<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
  page_context().reset(JSC_CONTEXT(g_object_ref(context.get())));
  Ref<JSCValue> function(jsc_value_new_function(context.get(), kClaimBodyFunction, G_CALLBACK(claim_body), page,
                                                nullptr, G_TYPE_NONE, 2, G_TYPE_STRING, JSC_TYPE_VALUE));
  Ref<JSCValue> invoke(jsc_value_new_function(context.get(), kInvokeFunction, G_CALLBACK(invoke_command), page, nullptr,
                                              G_TYPE_NONE, 5, G_TYPE_STRING, G_TYPE_STRING, JSC_TYPE_VALUE,
                                              JSC_TYPE_VALUE, JSC_TYPE_VALUE));
  Ref<JSCValue> piece(jsc_value_new_function(context.get(), kArgsPieceFunction, G_CALLBACK(take_args_piece), nullptr,
                                             nullptr, G_TYPE_BOOLEAN, 2, JSC_TYPE_VALUE, G_TYPE_STRING));
  Ref<JSCValue> global(jsc_context_get_global_object(context.get()));
  jsc_value_object_define_property_data(global.get(), kClaimBodyFunction, JSC_VALUE_PROPERTY_CONFIGURABLE,
                                        function.get());
  jsc_value_object_define_property_data(global.get(), kInvokeFunction, JSC_VALUE_PROPERTY_CONFIGURABLE, invoke.get());
  jsc_value_object_define_property_data(global.get(), kArgsPieceFunction, JSC_VALUE_PROPERTY_CONFIGURABLE, piece.get());
}

}  // namespace
}  // namespace tessaline::shell

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* data) {
  // The program names the one origin whose pages may claim bodies.
  auto* origin = const_cast<GVariant*>(data);
  if (origin != nullptr && g_variant_is_of_type(origin, G_VARIANT_TYPE_STRING))
    tessaline::shell::page_origin() = g_variant_get_string(origin, nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(tessaline::shell::on_window_object_cleared), nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(+[](WebKitWebExtension*, WebKitWebPage* page, gpointer) {
                     g_signal_connect(page, "user-message-received",
                                      G_CALLBACK(+[](WebKitWebPage* p, WebKitUserMessage* m, gpointer) -> gboolean {
                                        tessaline::shell::on_page_message(p, m, nullptr);
                                        return FALSE;
                                      }),
                                      nullptr);
                   }),
                   nullptr);
}
