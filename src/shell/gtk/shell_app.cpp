#include "shell/gtk/shell_app.hpp"

#include <libsoup/soup.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <map>

#include "shell/asset_protocol.hpp"
#include "shell/caller.hpp"
#include "shell/deep_link.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/permissions.hpp"

namespace tessaline::shell::gtk {
namespace {

constexpr const char* kIpcPrefix = "/__ipc__/";

std::string canonical_or_plain(const std::string& path) {
  auto c = canonical_path(path);
  return c ? c->string() : std::filesystem::path(path).lexically_normal().string();
}

// "$APPDATA/*" and the like, resolved to this user's folders.
std::vector<std::string> expand_patterns(const std::vector<std::string>& patterns, const std::string& identifier) {
  const std::string data = canonical_or_plain(std::string(g_get_user_data_dir()) + "/" + identifier);
  const std::map<std::string, std::string> vars = {
      {"$HOME", canonical_or_plain(g_get_home_dir())},
      {"$APPCONFIG", canonical_or_plain(std::string(g_get_user_config_dir()) + "/" + identifier)},
      {"$APPDATA", data},
      {"$APPLOCALDATA", data},
      {"$APPCACHE", canonical_or_plain(std::string(g_get_user_cache_dir()) + "/" + identifier)},
      {"$APPLOG", data + "/logs"},
  };
  std::vector<std::string> out;
  for (const auto& pattern : patterns) {
    std::string expanded = pattern;
    for (const auto& [name, value] : vars) {
      if (expanded.rfind(name, 0) == 0 && (expanded.size() == name.size() || expanded[name.size()] == '/')) {
        expanded = value + expanded.substr(name.size());
        break;
      }
    }
    out.push_back(expanded);
  }
  return out;
}

GBytes* bytes_from(std::string text) {
  auto* held = new std::string(std::move(text));
  return g_bytes_new_with_free_func(held->data(), held->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
                                    held);
}

GBytes* bytes_from(Bytes data) {
  auto* held = new Bytes(std::move(data));
  return g_bytes_new_with_free_func(held->data(), held->size(), [](gpointer p) { delete static_cast<Bytes*>(p); },
                                    held);
}

// Answers a request from memory.
void finish(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* body,
            const std::vector<std::pair<std::string, std::string>>& headers) {
  const gsize size = g_bytes_get_size(body);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  g_bytes_unref(body);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type);
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(h, "Content-Type", content_type);
  for (const auto& [name, value] : headers) soup_message_headers_append(h, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), h);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_reply(WebKitURISchemeRequest* request, Reply reply) {
  switch (reply.kind()) {
    case Reply::Kind::Value:
      finish(request, 200, "application/json", bytes_from(reply.json_text()), {{"Tessaline-Reply", "json"}});
      break;
    case Reply::Kind::Binary:
      finish(request, 200, "application/octet-stream", bytes_from(reply.take_binary_body()),
             {{"Tessaline-Reply", "binary"}});
      break;
    case Reply::Kind::Error:
    case Reply::Kind::MpvError:
      finish(request, 200, "application/json", bytes_from(reply.error_json().dump()), {{"Tessaline-Reply", "error"}});
      break;
  }
}

std::string read_body(WebKitURISchemeRequest* request) {
  GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
  std::string out;
  if (!body) return out;
  char buffer[65536];
  for (;;) {
    gssize n = g_input_stream_read(body.get(), buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

void refuse(WebKitURISchemeRequest* request, int status, const std::string& message) {
  finish(request, status, "text/plain", bytes_from(message), {{"Access-Control-Allow-Origin", kAppOrigin}});
}

}  // namespace

ShellApp::ShellApp(config::AppConfig config, AppHandle& app, Dispatcher& dispatcher, PluginRegistry& plugins,
                   std::shared_ptr<EventTarget> events, bool automation)
    : config_(std::move(config)),
      app_(app),
      plugins_(plugins),
      router_(dispatcher, plugins, *this, config_.capability),
      assets_(config_.assets),
      asset_scope_(expand_patterns(config_.asset_protocol_scope, config_.identifier), {}),
      fs_scope_(expand_patterns(config_.capability.fs_scope.allow, config_.identifier),
                expand_patterns(config_.capability.fs_scope.deny, config_.identifier)),
      events_(std::move(events)),
      automation_(automation) {}

ShellApp::~ShellApp() {
  events_->window = nullptr;
  main_window_.reset();
}

int ShellApp::run_loop(int argc, char** argv) {
  application_.reset(gtk_application_new(kApplicationId, G_APPLICATION_HANDLES_COMMAND_LINE));
  g_signal_connect(application_.get(), "startup", G_CALLBACK(on_startup), this);
  g_signal_connect(application_.get(), "command-line", G_CALLBACK(on_command_line), this);
  int status = g_application_run(G_APPLICATION(application_.get()), argc, argv);
  events_->window = nullptr;
  main_window_.reset();
  return exit_code_.value_or(status);
}

void ShellApp::on_startup(GApplication*, gpointer) {
  // GTK has set the locale from the environment; numbers stay in the C form.
  std::setlocale(LC_NUMERIC, "C");
}

int ShellApp::on_command_line(GApplication*, GApplicationCommandLine* line, gpointer self) {
  auto* shell = static_cast<ShellApp*>(self);
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(line, &argc);
  std::vector<std::string> args(argv, argv + argc);
  g_strfreev(argv);
  if (!g_application_command_line_get_is_remote(line) && !shell->started_) {
    shell->started_ = true;
    // A link that started the program is its current link.
    if (auto link = deep_link_from_args(args, config::deep_link_schemes(shell->config_)))
      shell->deep_links_.set_current({*link});
    shell->create_main_window();
    shell->setup_main_window();
    return 0;
  }
  shell->on_second_instance(args);
  return 0;
}

void ShellApp::create_main_window() {
  const config::WindowConfig* main = nullptr;
  for (const auto& w : config_.windows)
    if (w.label == kMainWindow) main = &w;
  if (main == nullptr) return;

  GObjectPtr<WebKitWebsiteDataManager> data;
  if (automation_) {
    data.reset(webkit_website_data_manager_new_ephemeral());
  } else {
    const std::string base = std::string(g_get_user_data_dir()) + "/" + config_.identifier;
    const std::string cache = std::string(g_get_user_cache_dir()) + "/" + config_.identifier;
    data.reset(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                        base.c_str(), "base-cache-directory", cache.c_str(),
                                                        nullptr)));
  }
  context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  for (const char* scheme : {kAppScheme, kAssetScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  webkit_web_context_register_uri_scheme(context_.get(), kAppScheme, on_app_request, this, nullptr);
  webkit_web_context_register_uri_scheme(context_.get(), kAssetScheme, on_asset_request, this, nullptr);
  if (automation_) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  }

  main_window_ = std::make_unique<MainWindow>(application_.get(), *main, context_.get(), automation_,
                                              [this](const std::string& event, const Json& payload) {
                                                app_.emit(event, payload);
                                              });
  main_window_->set_on_destroyed([this] { events_->window = nullptr; });
  events_->window = main_window_.get();
  main_window_->load_start_page();
  main_window_->show();
}

void ShellApp::setup_main_window() {
  // The native frame stays: GTK draws the title bar and its buttons here.
  if (WindowOps* main = window(kMainWindow)) main->set_focus();
}

void ShellApp::on_second_instance(const std::vector<std::string>& args) {
  if (auto link = deep_link_from_args(args, config::deep_link_schemes(config_))) {
    deep_links_.set_current({*link});
    app_.emit("deep-link://new-url", Json::array({*link}));
  }
  if (WindowOps* main = window(kMainWindow)) {
    main->unminimize();
    main->show();
    main->set_focus();
  }
}

void ShellApp::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto* shell = static_cast<ShellApp*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, shell->config_.product_name.c_str());
  webkit_application_info_set_version(info, shell->config_.package.major, shell->config_.package.minor,
                                      shell->config_.package.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                     auto* s = static_cast<ShellApp*>(data);
                     return s->main_window_ ? s->main_window_->webview() : nullptr;
                   }),
                   shell);
}

WindowOps* ShellApp::window(std::string_view label) {
  if (main_window_ && main_window_->webview() != nullptr && label == main_window_->label()) return main_window_.get();
  return nullptr;
}

void ShellApp::post_to_main(std::function<void()> fn) { post_to_main_later(std::move(fn)); }

void ShellApp::request_restart() {
  restart_ = true;
  request_exit(0);
}

void ShellApp::request_exit(int code) {
  run_on_main([this, code] {
    exit_code_ = code;
    if (application_) g_application_quit(G_APPLICATION(application_.get()));
  });
}

void ShellApp::deliver_event(EventTarget& target, const std::string& event, const Json& payload) {
  MainWindow* window = target.window;
  if (window == nullptr || window->webview() == nullptr || !window->shows_local_page()) return;
  const std::string script = "window.__TESSALINE_IPC__&&window.__TESSALINE_IPC__.event(" + Json(event).dump() + "," +
                             payload.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
  webkit_web_view_evaluate_javascript(window->webview(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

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
    if (const char* origin = soup_message_headers_get_one(headers, "Origin")) caller.origin = origin;
  }
  return caller;
}

void ShellApp::on_app_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* shell = static_cast<ShellApp*>(self);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (path != nullptr && method != nullptr && std::strcmp(method, "POST") == 0 &&
      std::strncmp(path, kIpcPrefix, std::strlen(kIpcPrefix)) == 0) {
    shell->handle_ipc(request);
    return;
  }
  shell->serve_embedded(request);
}

void ShellApp::handle_ipc(WebKitURISchemeRequest* request) {
  const std::string path = webkit_uri_scheme_request_get_path(request);
  std::string name = percent_decode(path.substr(std::strlen(kIpcPrefix)));
  auto held = shared_ref(request);
  Responder responder([held](Reply reply) {
    // Finished on the main thread, whichever thread answered.
    run_on_main([held, reply = std::move(reply)]() mutable { finish_reply(held.get(), std::move(reply)); });
  });
  router_.route(Invocation{std::move(name), read_body(request), std::move(responder)}, caller_of(request));
}

void ShellApp::serve_embedded(WebKitURISchemeRequest* request) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = assets_.serve(path ? path : "");
  if (!served) {
    refuse(request, 404, served.error());
    return;
  }
  finish(request, 200, served->content_type.c_str(), bytes_from(std::move(served->body)), {});
}

void ShellApp::on_asset_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* shell = static_cast<ShellApp*>(self);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<std::string> range;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request))
    if (const char* r = soup_message_headers_get_one(headers, "Range")) range = r;
  auto plan = plan_asset_request(shell->asset_scope_, path ? path : "", range ? &*range : nullptr);
  if (!plan) {
    std::fprintf(stderr, "[asset] %s\n", plan.error().message.c_str());
    refuse(request, plan.error().status, plan.error().message);
    return;
  }
  GObjectPtr<GFile> file(g_file_new_for_path(plan->file.c_str()));
  GError* error = nullptr;
  GObjectPtr<GFileInputStream> stream(g_file_read(file.get(), nullptr, &error));
  if (!stream) {
    refuse(request, 404, std::string("asset protocol could not read the file: ") + (error ? error->message : ""));
    g_clear_error(&error);
    return;
  }
  std::vector<std::pair<std::string, std::string>> headers = {
      {"Accept-Ranges", "bytes"},
      {"Access-Control-Allow-Origin", kAppOrigin},
      {"Access-Control-Expose-Headers", "Accept-Ranges, Content-Range, Content-Length"}};
  if (!plan->range) {
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(G_INPUT_STREAM(stream.get()), static_cast<gint64>(plan->total)));
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), plan->content_type.c_str());
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(h, "Content-Type", plan->content_type.c_str());
    soup_message_headers_replace(h, "Content-Length", std::to_string(plan->total).c_str());
    for (const auto& [name, value] : headers) soup_message_headers_append(h, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), h);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
    return;
  }
  const ByteRange r = *plan->range;
  Bytes part(r.length);
  gsize got = 0;
  if (!g_seekable_seek(G_SEEKABLE(stream.get()), static_cast<goffset>(r.start), G_SEEK_SET, nullptr, &error) ||
      !g_input_stream_read_all(G_INPUT_STREAM(stream.get()), part.data(), part.size(), &got, nullptr, &error)) {
    refuse(request, 500, std::string("asset protocol could not read the file: ") + (error ? error->message : ""));
    g_clear_error(&error);
    return;
  }
  part.resize(got);
  headers.emplace_back("Content-Range", "bytes " + std::to_string(r.start) + "-" +
                                            std::to_string(r.start + got - (got > 0 ? 1 : 0)) + "/" +
                                            std::to_string(plan->total));
  finish(request, 206, plan->content_type.c_str(), bytes_from(std::move(part)), headers);
}

}  // namespace tessaline::shell::gtk
