// The command exchange of window "main" through the web process extension:
// the page's invocation arrives as one user message and its answer leaves as
// that message's reply, a raw body as a sealed memory file. One round trip
// between the processes per command, and the body never crosses WebKit's IPC.
#include <gio/gunixfdlist.h>

#include <cstring>

#include "shell/carrier_trace.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/shell_app.hpp"
#include "shell/reply_channel.hpp"
#include "shell/sealed_memory_file.hpp"
#include "shell/start_trace.hpp"

namespace tessaline::shell::gtk {
namespace {

// What the reply message carries, made off the main thread where the
// command finished: a raw body is written into its sealed file there.
struct ExchangeAnswer {
  const char* kind = kReplyError;
  std::string text;
  std::unique_ptr<UniqueFd> body;
};

std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

ExchangeAnswer answer_of(Reply reply) {
  switch (reply.kind()) {
    case Reply::Kind::Value:
      return {kReplyJson, reply.json_text(), nullptr};
    case Reply::Kind::Binary: {
      auto file = sealed_memory_file(reply.take_binary_body());
      if (!file) return {kReplyError, json_text(Json(file.error())), nullptr};
      return {kReplyBinary, {}, std::move(file).value()};
    }
    case Reply::Kind::Error:
    case Reply::Kind::MpvError:
      break;
  }
  return {kReplyError, json_text(reply.error_json()), nullptr};
}

void send_answer(WebKitUserMessage* message, const ExchangeAnswer& answer) {
  GObjectPtr<GUnixFDList> fds;
  const char* kind = answer.kind;
  std::string text = answer.text;
  if (answer.body) {
    fds.reset(g_unix_fd_list_new());
    GError* error = nullptr;
    // The list holds its own copy of the descriptor; ours closes with the answer.
    if (g_unix_fd_list_append(fds.get(), answer.body->get(), &error) < 0) {
      kind = kReplyError;
      text = json_text(Json(std::string("memory file: ") + error->message));
      g_error_free(error);
      fds.reset();
    }
  }
  webkit_user_message_send_reply(message, webkit_user_message_new_with_fd_list(
                                              kReplyMessage, g_variant_new("(ss)", kind, text.c_str()), fds.get()));
}

}  // namespace

gboolean ShellApp::on_invoke_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self) {
  if (std::strcmp(webkit_user_message_get_name(message), kInvokeMessage) != 0) return FALSE;
  static bool first = false;
  start_trace_once(first, "first command of the page");
  auto* shell = static_cast<ShellApp*>(self);
  GVariant* params = webkit_user_message_get_parameters(message);
  if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE("(ss)"))) {
    send_answer(message, {kReplyError, json_text(Json("Failed to parse command arguments as JSON")), nullptr});
    return TRUE;
  }
  const char* name = nullptr;
  const char* args = nullptr;
  g_variant_get(params, "(&s&s)", &name, &args);
  carrier_trace("shell-received", name);
  // The same admission as the fetch bridge: window "main" and the origin it shows.
  Caller caller;
  if (shell->main_window_ && view == shell->main_window_->webview()) {
    caller.window = shell->main_window_->label();
    caller.webview = shell->main_window_->label();
  }
  caller.origin = origin_of(webkit_web_view_get_uri(view));
  auto held = shared_ref(message);
  Responder responder([held](Reply reply) {
    carrier_trace("reply-ready");
    auto answer = std::make_shared<ExchangeAnswer>(answer_of(std::move(reply)));
    carrier_trace("answer-made");
    run_on_main([held, answer] {
      send_answer(held.get(), *answer);
      carrier_trace("reply-sent");
    });
  });
  shell->router_.route(Invocation{name, args, std::move(responder)}, caller);
  return TRUE;
}

}  // namespace tessaline::shell::gtk
