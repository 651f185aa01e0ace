// The command bridge of window "main": invocations arrive as POSTs to our
// own origin, answers leave on the main thread; events are evaluated into the
// page; the embedded interface is served from the same origin.
#include <libsoup/soup.h>

#include <cstring>

#include "shell/asset_protocol.hpp"
#include "shell/carrier_trace.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/scheme_response.hpp"
#include "shell/gtk/shell_app.hpp"
#include "shell/plugins/host_seams.hpp"
#include "shell/start_trace.hpp"

namespace tessaline::shell::gtk {
namespace {

constexpr const char* kIpcPrefix = "/__ipc__/";
// Bodies up to this size travel in the fetch answer itself; larger ones are
// held and claimed by token through the web process extension.
constexpr std::size_t kInlineBodyLimit = 64 * 1024;

}  // namespace

// Evaluates the event as a script in the page. It is dropped without a report when there is no
// window or web view, or when the page shown is not ours, so a foreign page never receives event
// data.
void ShellApp::deliver_event(EventTarget& target, const std::string& event, const Json& payload) {
  MainWindow* window = target.window;
  if (window == nullptr || window->webview() == nullptr || !window->shows_local_page()) return;
  // Dumping the name as JSON quotes and escapes it, so it cannot break out of the script. Invalid
  // UTF-8 is replaced instead of throwing. The name "a" with an empty object ends in
  // .event("a",{}), and the && makes the script do nothing while the page has not yet defined its
  // receiver.
  const std::string script = "window.__TESSALINE_IPC__&&window.__TESSALINE_IPC__.event(" +
                             Json(event).dump(-1, ' ', false, Json::error_handler_t::replace) + "," +
                             payload.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
  webkit_web_view_evaluate_javascript(window->webview(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

// Window and webview keep their default values unless the request came from the main window's own
// view, so the router can tell the two cases apart.
Caller ShellApp::caller_of(WebKitURISchemeRequest* request) const {
  Caller caller;
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  if (main_window_ && view != nullptr && view == main_window_->webview()) {
    caller.window = main_window_->label();
    caller.webview = main_window_->label();
  }
  caller.origin = view ? origin_of(webkit_web_view_get_uri(view)) : "null";
  // A frame of another origin inside the page shows up in the request's Origin.
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    // Replaces the origin taken from the view's address, which names the top page and not the
    // frame that sent the request.
    if (const char* origin = soup_message_headers_get_one(headers, "Origin")) caller.origin = origin;
  }
  return caller;
}

void ShellApp::on_app_request(WebKitURISchemeRequest* request, gpointer self) {
  static bool first = false;
  start_trace_once(first, "first request of the page");
  auto* shell = static_cast<ShellApp*>(self);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // Both strings are checked for null before comparing. A GET under the command prefix fails this
  // test and is looked up as an embedded file.
  if (path != nullptr && method != nullptr && std::strcmp(method, "POST") == 0 &&
      std::strncmp(path, kIpcPrefix, std::strlen(kIpcPrefix)) == 0) {
    shell->handle_ipc(request);
    return;
  }
  shell->serve_embedded(request);
}

void ShellApp::handle_ipc(WebKitURISchemeRequest* request) {
  const std::string path = webkit_uri_scheme_request_get_path(request);
  // Relies on on_app_request having checked the prefix. It is cut off before decoding, so
  // "/__ipc__/a%20b" gives the name "a b".
  std::string name = percent_decode(path.substr(std::strlen(kIpcPrefix)));
  carrier_trace("shell-received", name);
  // The extra reference keeps the request alive until a reply arrives, possibly long after this
  // handler has returned.
  auto held = shared_ref(request);
  Responder responder([held, pending = reply_bodies_](Reply reply) {
    carrier_trace("reply-ready");
    // Finished on the main thread, whichever thread answered.
    run_on_main([held, pending, reply = std::move(reply)]() mutable {
      carrier_trace("reply-on-main");
      finish_reply(held.get(), std::move(reply), *pending);
    });
  });
  router_.route(Invocation{std::move(name), read_body(request), std::move(responder)}, caller_of(request));
}

// Ends the request with status 200 for errors too: the page tells the kinds apart by the
// Tessaline-Reply header. A new kind needs its own header value and its own finish call.
void ShellApp::finish_reply(WebKitURISchemeRequest* request, Reply reply, ReplyBodies& pending) {
  const auto json_text = [](const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); };
  switch (reply.kind()) {
    case Reply::Kind::Value:
      finish(request, 200, "application/json", bytes_from(reply.json_text()), {{"Tessaline-Reply", "json"}});
      break;
    case Reply::Kind::Binary: {
      Bytes body = reply.take_binary_body();
      // The limit is inclusive: 65536 bytes go inline, 65537 are held.
      if (body.size() <= kInlineBodyLimit) {
        finish(request, 200, "application/octet-stream", bytes_from(std::move(body)), {{"Tessaline-Reply", "binary"}});
        break;
      }
      // The body is held before the token is sent, so the page cannot claim a token that is not
      // registered yet.
      std::string token = pending.hold(std::move(body));
      finish(request, 200, "text/plain", bytes_from(token), {{"Tessaline-Reply", "binary-ref"}});
      carrier_trace("body-held");
      break;
    }
    case Reply::Kind::Error:
    case Reply::Kind::MpvError:
      finish(request, 200, "application/json", bytes_from(json_text(reply.error_json())),
             {{"Tessaline-Reply", "error"}});
      break;
  }
}

void ShellApp::serve_embedded(WebKitURISchemeRequest* request) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  // Without an override the request falls through to the embedded file of that path.
  if (path && std::strcmp(path, "/settings.json") == 0) {
    if (auto settings = settings_override()) {
      finish(request, 200, "application/json", bytes_from(std::move(*settings)), {});
      return;
    }
  }
  auto served = assets_.serve(path ? path : "");
  if (!served) {
    refuse(request, 404, served.error());
    return;
  }
  finish(request, 200, served->content_type.c_str(), bytes_from(std::move(served->body)), {});
}

}  // namespace tessaline::shell::gtk
