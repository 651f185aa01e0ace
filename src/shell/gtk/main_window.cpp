/*
 * Wraps the program's GTK window and its web view, and turns their signals into events for the
 * interface. Signal handlers are static and receive the object as a raw pointer, so the destructor
 * has to disconnect them. Closing is a dialogue: a request is first emitted to the page, and the
 * window goes once close_now records the consent. Navigation stays on our own origin, with
 * followed links sent to the system's handler. Drags are tracked through flags and a short timer,
 * because a leave also precedes a drop.
 */
#include "shell/gtk/main_window.hpp"

#include <cstdio>

#include "shell/caller.hpp"
#include "shell/gtk/gl_renderer.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/render_mode.hpp"
#include "shell/start_trace.hpp"

namespace tessaline::shell::gtk {
namespace {

Json position(int x, int y) { return Json{{"x", x}, {"y", y}}; }

// A failure is only logged; the page is not told that its link did not open.
void open_externally(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    std::fprintf(stderr, "[shell] could not open %s in the system browser: %s\n", uri.c_str(),
                 error ? error->message : "unknown error");
    g_clear_error(&error);
  }
}

// Each prefix is compared at position 0. Addresses of other kinds, such as file:, are neither
// loaded nor passed to the system.
bool external_link(const std::string& uri) {
  for (const char* prefix : {"https://", "http://", "mailto:", "tel:"})
    if (uri.rfind(prefix, 0) == 0) return true;
  return false;
}

gchar* g_port_origin(const char* scheme, const char* host, int port) {
  return port > 0 ? g_strdup_printf("%s://%s:%d", scheme, host, port) : g_strdup_printf("%s://%s", scheme, host);
}

}  // namespace

// Gives the text "null" for a missing or unparsable address and for one without a host, such as
// about:blank. An explicit port is kept even if it is the scheme's default, so such an address
// does not equal the same one without it.
std::string origin_of(const char* uri) {
  if (uri == nullptr) return "null";
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return "null";
  std::string origin = "null";
  const char* host = g_uri_get_host(parsed);
  if (host != nullptr && *host != '\0') {
    GCharPtr text(g_port_origin(g_uri_get_scheme(parsed), host, g_uri_get_port(parsed)));
    origin = text.get();
  }
  g_uri_unref(parsed);
  return origin;
}

// The two about: pages have no host and would fail the origin test, so they are let through by
// exact name.
bool navigation_allowed(const std::string& uri) {
  if (uri == "about:blank" || uri == "about:srcdoc") return true;
  return origin_of(uri.c_str()) == kAppOrigin;
}

// Builds the window and connects its signals but neither shows it nor loads a page; show and
// load_start_page do that. `emit` must be callable for as long as signals can arrive.
MainWindow::MainWindow(GtkApplication* app, const config::WindowConfig& config, WebKitWebContext* context,
                       bool automation, Emit emit)
    : label_(config.label), start_url_(std::string(kAppOrigin) + "/" + config.url), emit_(std::move(emit)) {
  window_ = GTK_WINDOW(gtk_application_window_new(app));
  gtk_window_set_title(window_, config.title.c_str());
  gtk_window_set_default_size(window_, config.width, config.height);
  gtk_window_set_decorated(window_, config.decorations);
  gtk_window_set_resizable(window_, config.resizable);
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);

  // Both properties can be set only at construction, so the view is made through g_object_new.
  webview_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation",
                                          automation ? TRUE : FALSE, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(webview_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // Without graphics hardware, GPU compositing runs on the CPU and reads each
  // frame back: painting only what changed is several times faster there.
  start_trace("web view made");
  std::string renderer = gl_renderer_of(gtk_window_get_screen(window_));
  start_trace("OpenGL renderer probed");
  // An empty name means no context could be made, which is treated like a software renderer.
  if (renderer.empty() || is_software_renderer(renderer)) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    std::fprintf(stderr,
                 "[shell] OpenGL renderer \"%s\" draws on the CPU: the web view paints without GPU compositing\n",
                 renderer.empty() ? "none" : renderer.c_str());
  }
  // The container takes over the view's floating reference, so the view lives and dies with the
  // window and webview_ is a borrowed pointer.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(webview_));

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(webview_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(webview_, "create", G_CALLBACK(on_create), this);
  // A page whose process has ended cannot answer a close request.
  g_signal_connect(webview_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
                     static_cast<MainWindow*>(self)->page_alive_ = false;
                   }),
                   this);
  g_signal_connect(webview_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     // A committed load means a working page again, so after a crash and a reload
                     // close requests are put to the page once more.
                     if (event == WEBKIT_LOAD_COMMITTED) static_cast<MainWindow*>(self)->page_alive_ = true;
                   }),
                   this);
  // The page or an automation session asked to close the view.
  g_signal_connect(webview_, "close",
                   G_CALLBACK(+[](WebKitWebView*, gpointer self) { static_cast<MainWindow*>(self)->close_now(); }),
                   this);
  if (config.drag_drop_enabled) {
    // The webview keeps handling drops for the page; these only report paths.
    g_signal_connect(webview_, "drag-motion", G_CALLBACK(on_drag_motion), this);
    g_signal_connect(webview_, "drag-leave", G_CALLBACK(on_drag_leave), this);
    g_signal_connect(webview_, "drag-drop", G_CALLBACK(on_drag_drop), this);
    g_signal_connect(webview_, "drag-data-received", G_CALLBACK(on_drag_data), this);
  }
}

// Detaches this object from GTK but does not destroy the window.
MainWindow::~MainWindow() {
  // The pending timer holds a raw pointer to this object and would fire after it is gone.
  if (leave_source_ != 0) g_source_remove(leave_source_);
  // on_destroy has already cleared both pointers if GTK destroyed the window first, and there is
  // nothing left to disconnect.
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    if (webview_ != nullptr) g_signal_handlers_disconnect_by_data(webview_, this);
  }
}

void MainWindow::load_start_page() { webkit_web_view_load_uri(webview_, start_url_.c_str()); }

// Asks for the view's current address each time, so the answer changes as the page navigates.
bool MainWindow::shows_local_page() const {
  return webview_ != nullptr && origin_of(webkit_web_view_get_uri(webview_)) == kAppOrigin;
}

void MainWindow::minimize() { gtk_window_iconify(window_); }
void MainWindow::unminimize() { gtk_window_deiconify(window_); }
void MainWindow::show() { gtk_widget_show_all(GTK_WIDGET(window_)); }
void MainWindow::set_focus() { gtk_window_present(window_); }

void MainWindow::toggle_maximize() {
  if (is_maximized())
    gtk_window_unmaximize(window_);
  else
    gtk_window_maximize(window_);
}

bool MainWindow::is_maximized() const { return gtk_window_is_maximized(window_); }
// Reads the state from the latest window-state-event, so right after minimize() it can still be
// false until the window system reports the change.
bool MainWindow::is_minimized() const { return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0; }
bool MainWindow::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }
bool MainWindow::is_focused() const { return gtk_window_is_active(window_); }
bool MainWindow::is_fullscreen() const { return (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0; }
bool MainWindow::is_decorated() const { return gtk_window_get_decorated(window_); }
bool MainWindow::is_resizable() const { return gtk_window_get_resizable(window_); }
// GTK keeps no flag of its own for these two. A window that cannot be
// resized is given a fixed size, which window managers do not maximize; they
// offer to minimize windows of the normal kind, not dialogs, menus or docks.
bool MainWindow::is_maximizable() const { return gtk_window_get_resizable(window_); }
bool MainWindow::is_minimizable() const { return gtk_window_get_type_hint(window_) == GDK_WINDOW_TYPE_HINT_NORMAL; }
bool MainWindow::is_closable() const { return gtk_window_get_deletable(window_); }
bool MainWindow::is_enabled() const { return gtk_widget_is_sensitive(GTK_WIDGET(window_)); }

void MainWindow::set_fullscreen(bool on) {
  if (on)
    gtk_window_fullscreen(window_);
  else
    gtk_window_unfullscreen(window_);
}

// The window manager takes over the move from here. It needs the pointer's position on the screen,
// not within the window, and is told that button 1 is held.
void MainWindow::start_dragging() {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  gint x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
}

// Calling the handler with a null event works because it uses only `self`. TRUE means the page has
// been asked and the window stays; FALSE means there is no page to ask, so it closes at once.
void MainWindow::request_close() {
  // Same road as the window manager's close button: the interface decides.
  if (on_delete(GTK_WIDGET(window_), nullptr, this) == FALSE) close_now();
}

void MainWindow::close_now() {
  // Set before the close, because gtk_window_close raises delete-event again and on_delete would
  // otherwise ask the page a second time.
  close_confirmed_ = true;
  gtk_window_close(window_);
}

std::string MainWindow::title() const {
  const char* t = gtk_window_get_title(window_);
  return t ? t : "";
}

// GTK measures in logical units, so they are multiplied to get device pixels: a view of 800 by 600
// at scale 2 gives 1600 by 1200.
Size MainWindow::inner_size() const {
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  GtkAllocation a;
  gtk_widget_get_allocation(GTK_WIDGET(webview_), &a);
  return {a.width * scale, a.height * scale};
}

Size MainWindow::outer_size() const {
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window_));
  // Before the window is realized there is no frame to measure, so the inner size stands in.
  if (w == nullptr) return inner_size();
  GdkRectangle r;
  gdk_window_get_frame_extents(w, &r);
  return {r.width * scale, r.height * scale};
}

double MainWindow::scale_factor() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  // FALSE lets GTK go on and destroy the window. That happens when the close is confirmed, when
  // the web process has died, or when a foreign page is shown, since none of those would answer
  // the event.
  if (w->close_confirmed_ || !w->page_alive_ || !w->shows_local_page()) return FALSE;
  // Held until the interface agrees (its client answers with a confirmed close).
  w->emit_("window://close-requested", Json::object());
  return TRUE;
}

gboolean MainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  // The event carries the full set of flags, so it replaces the old value instead of being merged
  // into it.
  static_cast<MainWindow*>(self)->state_ = event->new_window_state;
  return FALSE;
}

gboolean MainWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  // Moving the window raises this signal too; comparing with the last size keeps moves from being
  // reported as resizes.
  if (event->width != w->last_width_ || event->height != w->last_height_) {
    w->last_width_ = event->width;
    w->last_height_ = event->height;
    // Sizes are remembered in logical units but reported in device pixels: a width of 800 at scale
    // 2 is sent as 1600.
    double scale = w->scale_factor();
    w->emit_("window://resized", Json{{"width", static_cast<int>(event->width * scale)},
                                      {"height", static_cast<int>(event->height * scale)}});
  }
  return FALSE;
}

void MainWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  // Cleared before the callback runs, so code reached from it sees no web view and the destructor
  // will not touch freed widgets.
  w->window_ = nullptr;
  w->webview_ = nullptr;
  if (w->on_destroyed_) w->on_destroyed_();
}

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = raw ? raw : "";
  // A request for a new window skips this test, so even an address of our own origin does not open
  // one.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && navigation_allowed(uri)) return FALSE;
  // Everything else stays out of the window; links the user followed open in the browser.
  const bool by_user = webkit_navigation_action_is_user_gesture(action) ||
                       webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  // A script that redirects to an https address without a user gesture is just ignored, while a
  // clicked link to the same address opens outside.
  if (by_user && external_link(uri)) open_externally(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Returning no view refuses the page's attempt to open a window.
GtkWidget* MainWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean MainWindow::on_drag_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  // The pointer is still over the view, so a leave waiting to be reported is called off.
  if (w->leave_source_ != 0) {
    g_source_remove(w->leave_source_);
    w->leave_source_ = 0;
  }
  // The first motion emits drag-enter and then drag-over; later ones emit drag-over alone. Paths
  // are empty because the data is read only at the drop.
  if (!w->drag_inside_) {
    w->drag_inside_ = true;
    w->emit_("window://drag-enter", Json{{"paths", Json::array()}, {"position", position(x, y)}});
  }
  w->emit_("window://drag-over", Json{{"paths", Json::array()}, {"position", position(x, y)}});
  // FALSE leaves the web view's own drag handling to run as well.
  return FALSE;
}

void MainWindow::on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  // GTK sends a leave right before a drop; report it only if no drop follows.
  if (w->leave_source_ != 0) g_source_remove(w->leave_source_);
  // Waits 50 ms before reporting. If a drop follows, either drop_pending_ is still set or
  // on_drag_data has already cleared drag_inside_, and both keep the leave from being sent.
  w->leave_source_ = g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        auto* win = static_cast<MainWindow*>(data);
        // Cleared first, since the source ends with this call and its id must not be removed
        // later.
        win->leave_source_ = 0;
        if (!win->drop_pending_ && win->drag_inside_) {
          win->drag_inside_ = false;
          win->emit_("window://drag-leave", Json{{"paths", Json::array()}, {"position", position(0, 0)}});
        }
        return G_SOURCE_REMOVE;
      },
      w);
}

gboolean MainWindow::on_drag_drop(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer self) {
  // Only marks the drop; the paths come with the data in on_drag_data.
  static_cast<MainWindow*>(self)->drop_pending_ = true;
  return FALSE;
}

void MainWindow::on_drag_data(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData* data, guint, guint,
                              gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  // Data can also arrive while the drag is still moving, and that is not a drop to report.
  if (!w->drop_pending_) return;
  w->drop_pending_ = false;
  w->drag_inside_ = false;
  Json paths = Json::array();
  // Null when the data holds no URIs; the loop is then skipped and the drop is reported with empty
  // paths.
  gchar** uris = gtk_selection_data_get_uris(data);
  for (gchar** u = uris; u != nullptr && *u != nullptr; ++u) {
    GCharPtr path(g_filename_from_uri(*u, nullptr, nullptr));
    if (path) paths.push_back(path.get());
  }
  g_strfreev(uris);
  w->emit_("window://drag-drop", Json{{"paths", paths}, {"position", position(x, y)}});
}

}  // namespace tessaline::shell::gtk
