// The web process half of the binary reply path. It gives our page one
// function, __TESSALINE_CLAIM_BODY__(token, done), which asks the program for
// the body held under the token and hands the page an ArrayBuffer read from
// the sealed memory file the program answers with. Frames of other origins
// and pages that are not ours never see the function.
#include <gio/gunixfdlist.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "shell/reply_channel.hpp"

namespace tessaline::shell {
namespace {

std::string& page_origin() {
  static std::string origin;
  return origin;
}

bool shows_our_origin(WebKitFrame* frame) {
  const char* uri = webkit_frame_get_uri(frame);
  const std::string& origin = page_origin();
  if (uri == nullptr || origin.empty()) return false;
  const std::size_t n = origin.size();
  return std::strncmp(uri, origin.c_str(), n) == 0 && (uri[n] == '/' || uri[n] == '\0');
}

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

// Reads the whole memory file into an ArrayBuffer of the page. Memory from
// outside the engine's heap is refused in the web process, so this is the
// one copy the body takes on this side.
Ref<JSCValue> read_body(JSCContext* context, int fd, std::string& error) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_size < 0) {
    error = std::string("memory file: ") + std::strerror(errno);
    return nullptr;
  }
  const auto size = static_cast<gsize>(info.st_size);
  Ref<JSCValue> array(jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size));
  if (!array || !jsc_value_is_typed_array(array.get())) {
    error = "Out of memory for the reply body";
    return nullptr;
  }
  gsize length = 0;
  auto* out = static_cast<char*>(jsc_value_typed_array_get_data(array.get(), &length));
  gsize done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, out + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "memory file: short read";
      return nullptr;
    }
    done += static_cast<gsize>(n);
  }
  return Ref<JSCValue>(jsc_value_typed_array_get_buffer(array.get()));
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
  GUnixFDList* fds = webkit_user_message_get_fd_list(reply.get());
  if (std::strcmp(name, kBodyMessage) != 0 || fds == nullptr || g_unix_fd_list_get_length(fds) != 1)
    return answer(done.get(), nullptr, error);
  FdCloser file{g_unix_fd_list_get(fds, 0, nullptr)};
  if (file.fd < 0) return answer(done.get(), nullptr, "memory file: not received");
  Ref<JSCValue> body = read_body(jsc_value_get_context(done.get()), file.fd, error);
  answer(done.get(), body.get(), error);
}

void claim_body(const char* token, JSCValue* done, gpointer page) {
  if (!jsc_value_is_function(done)) {
    jsc_context_throw(jsc_context_get_current(), "The second argument must be a function");
    return;
  }
  webkit_web_page_send_message_to_view(WEBKIT_WEB_PAGE(page),
                                       webkit_user_message_new(kClaimBodyMessage, g_variant_new_string(token)), nullptr,
                                       on_claim_answered, g_object_ref(done));
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame) || !shows_our_origin(frame)) return;
  Ref<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
  Ref<JSCValue> function(jsc_value_new_function(context.get(), kClaimBodyFunction, G_CALLBACK(claim_body), page,
                                                nullptr, G_TYPE_NONE, 2, G_TYPE_STRING, JSC_TYPE_VALUE));
  Ref<JSCValue> global(jsc_context_get_global_object(context.get()));
  jsc_value_object_define_property_data(global.get(), kClaimBodyFunction, JSC_VALUE_PROPERTY_CONFIGURABLE,
                                        function.get());
}

}  // namespace
}  // namespace tessaline::shell

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension*,
                                                                               const GVariant* data) {
  // The program names the one origin whose pages may claim bodies.
  auto* origin = const_cast<GVariant*>(data);
  if (origin != nullptr && g_variant_is_of_type(origin, G_VARIANT_TYPE_STRING))
    tessaline::shell::page_origin() = g_variant_get_string(origin, nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(tessaline::shell::on_window_object_cleared), nullptr);
}
