// The floor for the window figures: one GTK window, one web view, one page
// answered from memory through a custom scheme (as the program serves its
// interface), and nothing else. window_bench.sh runs it beside build/tessaline.
// usage: bare-webview [--automation]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

constexpr char kPage[] =
    "<!doctype html><html lang=en><head><meta charset=utf-8><title>Bare web view</title>"
    "<style>body{font:16px sans-serif;margin:2rem}</style></head>"
    "<body data-ready=true><h1>Bare web view</h1><p>One page, served from memory.</p></body></html>";

void serve_page(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, nullptr);
  webkit_uri_scheme_request_finish(request, stream, sizeof kPage - 1, "text/html");
  g_object_unref(stream);
}

WebKitWebView* create_web_view(WebKitAutomationSession*, gpointer view) { return WEBKIT_WEB_VIEW(view); }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(create_web_view), view);
}

}  // namespace

int main(int argc, char** argv) {
  // WebKitWebDriver starts the program with this flag; only then may it drive the view.
  const bool automation = argc > 1 && std::strcmp(argv[1], "--automation") == 0;
  gtk_init(nullptr, nullptr);

  WebKitWebsiteDataManager* data = automation ? webkit_website_data_manager_new_ephemeral() : nullptr;
  WebKitWebContext* context =
      data != nullptr ? webkit_web_context_new_with_website_data_manager(data) : webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "bare", serve_page, nullptr, nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation",
                                            automation ? TRUE : FALSE, nullptr));
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
  }
  // Closing the view (the driver ends its session this way) ends the program.
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, "bare://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();

  g_object_unref(context);
  if (data != nullptr) g_object_unref(data);
  return 0;
}
