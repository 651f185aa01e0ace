#pragma once
// The running shell on GTK: the application (single instance on the session
// bus), window "main", the two URI schemes and the command bridge.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "config/app_config.hpp"
#include "lib/app_dirs.hpp"
#include "lib/dispatcher.hpp"
#include "shell/asset_service.hpp"
#include "shell/command_router.hpp"
#include "shell/command_socket.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/main_window.hpp"
#include "shell/plugin.hpp"
#include "shell/reply_bodies.hpp"

namespace tessaline::shell::gtk {

// The exit status of a start that failed.
inline constexpr int kStartFailureStatus = 101;
// Where WebKit finds the web process extension of the binary reply path.
std::string web_extension_folder();

// Where events go: the webview of window "main" while it shows our page.
// Shared with the event sink, which may outlive the window.
struct EventTarget {
  MainWindow* window = nullptr;  // main thread only
  // Sends the event over the page's command socket when one is open (any
  // thread); false when there is none and the event goes through the main loop.
  bool send_over_socket(const std::string& event, const Json& payload);
  // The page's command socket; set and cleared on the main thread.
  std::mutex socket_mutex;
  std::shared_ptr<CommandSocket> socket;
};

class ShellApp final : public PluginHost {
 public:
  ShellApp(config::AppConfig config, AppHandle& app, Dispatcher& dispatcher, PluginRegistry& plugins,
           std::shared_ptr<EventTarget> events, bool automation);
  ~ShellApp() override;

  CommandRouter& router() { return router_; }
  // Runs the event loop; returns the exit status.
  int run_loop(int argc, char** argv);
  bool restart_requested() const { return restart_; }

  // PluginHost
  AppHandle& app() override { return app_; }
  const config::AppConfig& config() const override { return config_; }
  WindowOps* window(std::string_view label) override;
  void post_to_main(std::function<void()> fn) override;
  PathScope& fs_scope() override { return fs_scope_; }
  PathScope& asset_scope() override { return asset_scope_; }
  DeepLinkState& deep_links() override { return deep_links_; }
  void request_restart() override;
  void request_exit(int code) override;

  // Sends one event to the page (main thread).
  static void deliver_event(EventTarget& target, const std::string& event, const Json& payload);

 private:
  static void on_startup(GApplication*, gpointer self);
  static int on_command_line(GApplication*, GApplicationCommandLine* line, gpointer self);
  static void on_app_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_asset_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_body_claim(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  static gboolean on_invoke_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);

  // Hands the page of window "main" a fresh command socket, closing the old one.
  void open_command_socket();
  void close_command_socket();
  void create_main_window();
  void setup_main_window();
  void set_default_icon();
  void on_second_instance(const std::vector<std::string>& args);
  void handle_ipc(WebKitURISchemeRequest* request);
  void serve_embedded(WebKitURISchemeRequest* request);
  static void finish_reply(WebKitURISchemeRequest* request, Reply reply, ReplyBodies& pending);
  Caller caller_of(WebKitURISchemeRequest* request) const;

  config::AppConfig config_;
  AppHandle& app_;
  PluginRegistry& plugins_;
  CommandRouter router_;
  AssetService assets_;
  PathScope asset_scope_;
  PathScope fs_scope_;
  DeepLinkState deep_links_;
  std::shared_ptr<EventTarget> events_;
  bool automation_;
  GObjectPtr<GtkApplication> application_;
  GObjectPtr<WebKitWebContext> context_;
  std::unique_ptr<MainWindow> main_window_;
  // Raw bodies waiting for the page to claim them, by one-time token (main
  // thread only). Shared with replies still in flight.
  std::shared_ptr<ReplyBodies> reply_bodies_ = std::make_shared<ReplyBodies>();
  bool started_ = false;
  bool restart_ = false;
  std::optional<int> exit_code_;
};

}  // namespace tessaline::shell::gtk
