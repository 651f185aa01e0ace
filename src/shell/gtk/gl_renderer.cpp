#include "shell/gtk/gl_renderer.hpp"

#include <epoxy/gl.h>

#include "shell/gtk/gobject_ptr.hpp"

namespace tessaline::shell::gtk {

std::string gl_renderer_of(GtkWidget* toplevel) {
  gtk_widget_realize(toplevel);
  GdkWindow* window = gtk_widget_get_window(toplevel);
  if (window == nullptr) return {};
  GError* error = nullptr;
  GObjectPtr<GdkGLContext> context(gdk_window_create_gl_context(window, &error));
  if (context == nullptr || !gdk_gl_context_realize(context.get(), &error)) {
    g_clear_error(&error);
    return {};
  }
  gdk_gl_context_make_current(context.get());
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::string renderer = name != nullptr ? name : "";
  gdk_gl_context_clear_current();
  return renderer;
}

}  // namespace tessaline::shell::gtk
