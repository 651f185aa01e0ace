#pragma once
// The OpenGL renderer the desktop gives this program's windows.
#include <gtk/gtk.h>

#include <string>

namespace tessaline::shell::gtk {

// Realizes `toplevel` (not shown) and answers the renderer name of an OpenGL
// context made for it; empty when no context can be made.
std::string gl_renderer_of(GtkWidget* toplevel);

}  // namespace tessaline::shell::gtk
