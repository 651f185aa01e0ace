#pragma once
// The operations the shell offers on a window, independent of the toolkit.
// All of them must be called on the main thread.
#include <string>

namespace tessaline::shell {

struct Size {
  int width = 0;
  int height = 0;
};

class WindowOps {
 public:
  virtual ~WindowOps() = default;
  virtual const std::string& label() const = 0;

  virtual void minimize() = 0;
  virtual void unminimize() = 0;
  virtual void show() = 0;
  virtual void set_focus() = 0;
  virtual void toggle_maximize() = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_focused() const = 0;
  // What the window allows, as the toolkit holds it.
  virtual bool is_decorated() const = 0;
  virtual bool is_resizable() const = 0;
  virtual bool is_maximizable() const = 0;
  virtual bool is_minimizable() const = 0;
  virtual bool is_closable() const = 0;
  virtual bool is_enabled() const = 0;
  virtual void set_fullscreen(bool on) = 0;
  virtual bool is_fullscreen() const = 0;
  // Starts a window move with the pointer button that is currently pressed.
  virtual void start_dragging() = 0;
  // Asks the window to close: the interface receives a close request first.
  virtual void request_close() = 0;
  // Closes without asking the interface again (after it agreed).
  virtual void close_now() = 0;
  virtual std::string title() const = 0;
  virtual Size inner_size() const = 0;
  virtual Size outer_size() const = 0;
  virtual double scale_factor() const = 0;

  // The toolkit's window object (a GtkWindow* on Linux), for plugins that
  // need a parent for native dialogs. Never null while the window lives.
  virtual void* native_handle() const = 0;
};

}  // namespace tessaline::shell
