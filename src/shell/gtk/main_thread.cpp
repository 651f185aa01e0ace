/*
 * Hands a function to the main loop by boxing it on the heap, running it once and deleting it
 * through GLib's destroy notice.
 */
#include "shell/gtk/main_thread.hpp"

#include <glib.h>

#include <memory>

namespace tessaline::shell::gtk {
namespace {

gboolean call_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void destroy(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void run_on_main(std::function<void()> fn) {
  auto boxed = std::make_unique<std::function<void()>>(std::move(fn));
  // GLib owns the box from here and calls destroy after the function has run, whether at once or
  // later.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, call_once, boxed.release(), destroy);
}

void post_to_main_later(std::function<void()> fn) {
  auto boxed = std::make_unique<std::function<void()>>(std::move(fn));
  g_idle_add_full(G_PRIORITY_DEFAULT, call_once, boxed.release(), destroy);
}

}  // namespace tessaline::shell::gtk
