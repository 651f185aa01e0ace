/*
 * Keeps one process-wide opener behind a mutex; setting it replaces the one before.
 */
#include "media/interface_files.hpp"

#include <mutex>
#include <string>

namespace tessaline::media {
namespace {

std::mutex& opener_lock() {
  static std::mutex lock;
  return lock;
}

InterfaceFileOpener& opener() {
  static InterfaceFileOpener value;
  return value;
}

}  // namespace

void set_interface_file_opener(InterfaceFileOpener value) {
  std::lock_guard<std::mutex> hold(opener_lock());
  opener() = std::move(value);
}

Result<UniqueFd> open_interface_file(std::string_view path) {
  // Copied under the lock but called after its release, so a slow opener does not hold up other
  // threads.
  InterfaceFileOpener open;
  {
    std::lock_guard<std::mutex> hold(opener_lock());
    open = opener();
  }
  if (!open) return fail("No such interface file: " + std::string(path));
  return open(path);
}

}  // namespace tessaline::media
