#pragma once
// Window "main": a GTK window holding the webview that shows the interface.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "config/app_config.hpp"
#include "lib/json.hpp"
#include "shell/window_ops.hpp"

namespace tessaline::shell::gtk {

class MainWindow : public WindowOps {
 public:
  using Emit = std::function<void(const std::string& event, const Json& payload)>;

  // Creates the window and its webview (not yet shown).
  MainWindow(GtkApplication* app, const config::WindowConfig& config, WebKitWebContext* context, bool automation,
             Emit emit);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  WebKitWebView* webview() const { return webview_; }
  GtkWindow* gtk_window() const { return window_; }
  // Loads the configured page of our own origin.
  void load_start_page();
  // True while the webview shows a page of our own origin.
  bool shows_local_page() const;
  // Called when GTK destroys the window.
  void set_on_destroyed(std::function<void()> fn) { on_destroyed_ = std::move(fn); }

  const std::string& label() const override { return label_; }
  void minimize() override;
  void unminimize() override;
  void show() override;
  void set_focus() override;
  void toggle_maximize() override;
  bool is_maximized() const override;
  bool is_minimized() const override;
  bool is_visible() const override;
  bool is_focused() const override;
  bool is_decorated() const override;
  bool is_resizable() const override;
  bool is_maximizable() const override;
  bool is_minimizable() const override;
  bool is_closable() const override;
  bool is_enabled() const override;
  void set_fullscreen(bool on) override;
  bool is_fullscreen() const override;
  void start_dragging() override;
  void request_close() override;
  void close_now() override;
  std::string title() const override;
  Size inner_size() const override;
  Size outer_size() const override;
  double scale_factor() const override;
  void* native_handle() const override { return window_; }

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer self);
  static void on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer self);
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer self);
  static void on_drag_data(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData* data, guint, guint,
                           gpointer self);

  std::string label_;
  std::string start_url_;
  GtkWindow* window_ = nullptr;       // owned by GTK (the application keeps it)
  WebKitWebView* webview_ = nullptr;  // owned by the window
  Emit emit_;
  std::function<void()> on_destroyed_;
  GdkWindowState state_ = GdkWindowState(0);
  int last_width_ = 0;
  int last_height_ = 0;
  bool close_confirmed_ = false;
  bool page_alive_ = true;  // false after the page's process ended, until the next load
  bool drag_inside_ = false;
  bool drop_pending_ = false;
  guint leave_source_ = 0;
};

// Our own origin, for a URI of any scheme ("app://localhost").
std::string origin_of(const char* uri);
// True for addresses the main window may navigate to.
bool navigation_allowed(const std::string& uri);

}  // namespace tessaline::shell::gtk
