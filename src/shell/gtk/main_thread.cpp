#include "shell/gtk/main_thread.hpp"

#include <glib.h>

#include <memory>
#include <thread>

namespace tessaline::shell::gtk {
namespace {

// The thread that runs the event loop: the one that started the program.
const std::thread::id main_thread_id = std::this_thread::get_id();

gboolean call_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void destroy(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void run_on_main(std::function<void()> fn) {
  if (std::this_thread::get_id() == main_thread_id) {
    fn();
    return;
  }
  // Queued, never run on the calling thread: after the loop has ended it simply never runs.
  post_to_main_later(std::move(fn));
}

void post_to_main_later(std::function<void()> fn) {
  auto boxed = std::make_unique<std::function<void()>>(std::move(fn));
  g_idle_add_full(G_PRIORITY_DEFAULT, call_once, boxed.release(), destroy);
}

}  // namespace tessaline::shell::gtk
