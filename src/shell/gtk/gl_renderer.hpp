#pragma once
// The OpenGL renderer the desktop gives this program's windows.
#include <gtk/gtk.h>

#include <string>

namespace tessaline::shell::gtk {

// Answers the renderer name of an OpenGL context made for a throwaway window
// on `screen`; empty when no context can be made. The program's own windows
// are never asked: once GTK 3 has made a context for a window it paints that
// window through OpenGL from then on, the whole window at every paint when
// the driver cannot say what is still intact (llvmpipe under Xvfb).
std::string gl_renderer_of(GdkScreen* screen);

}  // namespace tessaline::shell::gtk
