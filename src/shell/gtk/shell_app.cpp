/*
 * Runs the GTK application around one main window and its webview. run_loop() registers with the
 * session bus; the first command line then builds the web context, the window and the page, while
 * later ones only pass on a link and raise the window. Events travel through app_ to the shared
 * EventTarget, whose window pointer must be cleared before the window goes. Exit and restart
 * requests set a code or flag and quit the loop, after which run() acts on them.
 */
#include "shell/gtk/shell_app.hpp"

#include <glib/gstdio.h>
#include <libsoup/soup.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <map>

#include "lib/app_dirs.hpp"
#include "shell/asset_protocol.hpp"
#include "shell/caller.hpp"
#include "shell/deep_link.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/permissions.hpp"
#include "shell/plugins/host_seams.hpp"
#include "shell/start_trace.hpp"

namespace tessaline::shell::gtk {
namespace {

// When canonical_path() gives nothing, the path is only tidied as text: "/home/u/../v" becomes
// "/home/v" without a look at the disk.
std::string canonical_or_plain(const std::string& path) {
  auto c = canonical_path(path);
  return c ? c->string() : std::filesystem::path(path).lexically_normal().string();
}

// The user's folder of this kind for `identifier`; empty when no home is known.
std::string user_folder(AppFolder kind, const std::string& identifier) {
  auto base = user_base_folder(kind);
  return base ? (*base / identifier).string() : std::string();
}

// "$APPDATA/*" and the like, resolved to this user's folders.
std::vector<std::string> expand_patterns(const std::vector<std::string>& patterns, const std::string& identifier) {
  const std::string data = canonical_or_plain(user_folder(AppFolder::Data, identifier));
  const std::map<std::string, std::string> vars = {
      {"$HOME", canonical_or_plain(home_dir().string())},
      {"$APPCONFIG", canonical_or_plain(user_folder(AppFolder::Config, identifier))},
      {"$APPDATA", data},
      {"$APPLOCALDATA", data},
      {"$APPCACHE", canonical_or_plain(user_folder(AppFolder::Cache, identifier))},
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

}  // namespace

// The later initialisers read config_, not the moved-from parameter, so config_ must be declared
// before those members in the class. The router is given *this while it is still being built and
// must not call into it yet.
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

// The signal handlers carry this shell as their data, so they are disconnected before the window
// is released. After a completed run_loop() the window is already gone and that part is skipped.
ShellApp::~ShellApp() {
  close_command_socket();
  if (main_window_ && main_window_->webview() != nullptr) {
    g_signal_handlers_disconnect_by_data(main_window_->webview(), this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(main_window_->webview()), this);
  }
  events_->window = nullptr;
  main_window_.reset();
}

int ShellApp::run_loop(int argc, char** argv) {
  // With this flag the arguments of a later process are forwarded to the first instance and arrive
  // there as "command-line", which is how a clicked link reaches the running program.
  application_.reset(gtk_application_new(kApplicationId, G_APPLICATION_HANDLES_COMMAND_LINE));
  g_signal_connect(application_.get(), "startup", G_CALLBACK(on_startup), this);
  g_signal_connect(application_.get(), "command-line", G_CALLBACK(on_command_line), this);
  // Registering on the session bus decides whether this is the first instance.
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(application_.get()), nullptr, &error)) {
    std::fprintf(stderr, "error while running the application: %s\n", error ? error->message : "not registered");
    g_clear_error(&error);
    return kStartFailureStatus;
  }
  start_trace("application registered on the session bus");
  int status = g_application_run(G_APPLICATION(application_.get()), argc, argv);
  close_command_socket();
  // The EventTarget is shared with the emit closure made in run(), which can outlive the window,
  // so its raw pointer is cleared before the window is freed.
  events_->window = nullptr;
  main_window_.reset();
  // A code from request_exit() wins over GTK's own status: after request_exit(3) this returns 3.
  return exit_code_.value_or(status);
}

void ShellApp::on_asset_request(WebKitURISchemeRequest* request, gpointer self) {
  answer_asset_request(request, static_cast<ShellApp*>(self)->asset_scope_);
}

// GTK's own startup handler runs before this one, so its locale change is already made and can be
// undone here. Under a German locale, for example, printf would otherwise write 1.5 as "1,5".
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
  // Only the first local command line creates the window; started_ keeps a repeated one from
  // building a second. Remote ones fall through to on_second_instance().
  if (!g_application_command_line_get_is_remote(line) && !shell->started_) {
    shell->started_ = true;
    start_trace("application started");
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
  // If two entries carry the main label, the last one wins; with none, no window is made and
  // window() keeps returning null.
  for (const auto& w : config_.windows)
    if (w.label == kMainWindow) main = &w;
  if (main == nullptr) return;

  GObjectPtr<WebKitWebsiteDataManager> data;
  // An ephemeral manager keeps website data in memory, so an automated run neither reads nor
  // changes the user's stored session.
  if (automation_ && !keep_website_data_under_automation()) {
    data.reset(webkit_website_data_manager_new_ephemeral());
  } else {
    const std::string base = user_folder(AppFolder::Data, config_.identifier);
    const std::string cache = user_folder(AppFolder::Cache, config_.identifier);
    // The page's local storage holds the account session: a folder only the
    // user can read (WebKit would make it 0755).
    const std::string local_storage = base + "/localstorage";
    g_mkdir_with_parents(local_storage.c_str(), 0700);
    // Creating the folder leaves the mode of an existing one alone, so the chmod also narrows a
    // folder made earlier with wider rights.
    g_chmod(local_storage.c_str(), 0700);
    data.reset(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                        base.c_str(), "base-cache-directory", cache.c_str(), nullptr)));
  }
  start_trace("website data set up");
  // The context holds its own reference to the data manager, so the local pointer may let go when
  // this method returns.
  context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
  // Everything is served locally: no page cache or large memory caches needed.
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  for (const char* scheme : {kAppScheme, kAssetScheme}) {
    // Secure makes WebKit treat the scheme like https, without mixed-content blocking;
    // CORS-enabled lets a page request it from another origin, as our page does with the asset
    // scheme.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  // Large raw replies reach the page through our web process extension; it
  // serves only pages of this origin.
  webkit_web_context_set_web_extensions_directory(context_.get(), web_extension_folder().c_str());
  // The folder and this origin string must be set before the context launches a web process,
  // because the extension is loaded at that launch. The context takes over the floating variant.
  webkit_web_context_set_web_extensions_initialization_user_data(context_.get(), g_variant_new_string(kAppOrigin));
  webkit_web_context_register_uri_scheme(context_.get(), kAppScheme, on_app_request, this, nullptr);
  webkit_web_context_register_uri_scheme(context_.get(), kAssetScheme, on_asset_request, this, nullptr);
  if (automation_) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  }

  start_trace("web context made");
  main_window_ = std::make_unique<MainWindow>(
      application_.get(), *main, context_.get(), automation_,
      [this](const std::string& event, const Json& payload) { app_.emit(event, payload); });
  // GTK can destroy the window while the MainWindow object lives on, so the pointer used for event
  // delivery is cleared at that moment, and reply bodies no page can claim any more are dropped.
  main_window_->set_on_destroyed([this] {
    close_command_socket();
    events_->window = nullptr;
    reply_bodies_->clear();
  });
  g_signal_connect(main_window_->webview(), "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(main_window_->webview(), "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
                     static_cast<ShellApp*>(self)->close_command_socket();
                   }),
                   this);
  g_signal_connect(main_window_->webview(), "user-message-received", G_CALLBACK(on_invoke_message), this);
  // Handlers of this signal run in the order connected until one returns TRUE, so on_body_claim
  // sees just the messages that on_invoke_message leaves.
  g_signal_connect(main_window_->webview(), "user-message-received", G_CALLBACK(on_body_claim), this);
  // Set before the load starts, so that events raised while the page comes up already have a
  // target.
  events_->window = main_window_.get();
  start_trace("window and web view made");
  main_window_->load_start_page();
  start_trace("start page asked (load_uri)");
  main_window_->show();
  start_trace("window shown");
  // Decoding the icon (an image loader module and its MIME lookup) waits
  // until the web processes are launching; GTK gives the shown window the
  // default icon when it is set.
  set_default_icon();
  start_trace("icon set");
}

void ShellApp::set_default_icon() {
  // The application icon of the embedded set, at 32 x 32, for windows without their own.
  auto icon = assets_.serve("/favicon.ico");
  // The asset service may answer an unknown path with its fallback page, so the served path is
  // compared to keep HTML out of the image decoder.
  if (!icon || icon->path != "/favicon.ico") return;
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  gdk_pixbuf_loader_set_size(loader.get(), 32, 32);
  const bool written = gdk_pixbuf_loader_write(loader.get(), icon->body.data(), icon->body.size(), nullptr);
  // The loader must be closed even after a failed write, or GdkPixbuf warns when it is freed;
  // hence two separate results rather than one short-circuit test.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (written && closed) {
    // The pixbuf belongs to the loader; GTK takes its own reference for the default icon.
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get())) gtk_window_set_default_icon(pixbuf);
  }
}

void ShellApp::setup_main_window() {
  // The native frame stays: GTK draws the title bar and its buttons here.
  if (WindowOps* main = window(kMainWindow)) main->set_focus();
}

void ShellApp::on_second_instance(const std::vector<std::string>& args) {
  if (auto link = deep_link_from_args(args, config::deep_link_schemes(config_))) {
    // The link is stored before the event goes out, so a page that asks for the current link on
    // hearing it gets the new one. Both happen even when there is no window to raise.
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
  // The driver is handed the existing main webview instead of a fresh one, so tests run against
  // the real interface; null means there is no window.
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                     auto* s = static_cast<ShellApp*>(data);
                     return s->main_window_ ? s->main_window_->webview() : nullptr;
                   }),
                   shell);
}

// A MainWindow whose webview is gone counts as absent. The shell keeps ownership, so callers must
// test for null and not hold the pointer past the window's life.
WindowOps* ShellApp::window(std::string_view label) {
  if (main_window_ && main_window_->webview() != nullptr && label == main_window_->label()) return main_window_.get();
  return nullptr;
}

void ShellApp::post_to_main(std::function<void()> fn) { post_to_main_later(std::move(fn)); }

// The flag is set before the quit is asked for, because run() checks it once run_loop() returns
// and then starts the program again with its original arguments.
void ShellApp::request_restart() {
  restart_ = true;
  request_exit(0);
}

// The work goes through run_on_main because GTK may be touched from its own thread only. If
// several exits are asked for, the last code stored before the loop ends is the one returned.
void ShellApp::request_exit(int code) {
  run_on_main([this, code] {
    exit_code_ = code;
    if (application_) g_application_quit(G_APPLICATION(application_.get()));
  });
}

}  // namespace tessaline::shell::gtk
