#pragma once
#include <functional>

namespace tessaline::shell::gtk {
// Runs `fn` on the main loop's thread: at once when called there, else soon.
void run_on_main(std::function<void()> fn);
// Always queues `fn` for a later turn of the main loop.
void post_to_main_later(std::function<void()> fn);
}  // namespace tessaline::shell::gtk
