/*
 * Finds the OpenGL renderer's name by making a context on a hidden window that is destroyed again
 * before returning.
 */
#include "shell/gtk/gl_renderer.hpp"

#include <epoxy/gl.h>

#include "shell/gtk/gobject_ptr.hpp"

namespace tessaline::shell::gtk {

std::string gl_renderer_of(GdkScreen* screen) {
  GtkWidget* probe = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_set_screen(GTK_WINDOW(probe), screen);
  // Realizing creates the underlying window without showing it.
  gtk_widget_realize(probe);
  std::string renderer;
  if (GdkWindow* window = gtk_widget_get_window(probe); window != nullptr) {
    GError* error = nullptr;
    GObjectPtr<GdkGLContext> context(gdk_window_create_gl_context(window, &error));
    if (context != nullptr && gdk_gl_context_realize(context.get(), &error)) {
      gdk_gl_context_make_current(context.get());
      // glGetString needs a current context, so the name is read and copied before the context is
      // cleared.
      const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
      renderer = name != nullptr ? name : "";
      gdk_gl_context_clear_current();
    }
    g_clear_error(&error);
  }
  gtk_widget_destroy(probe);
  return renderer;
}

}  // namespace tessaline::shell::gtk
