#include "storage/storage_lock.hpp"

namespace tessaline {

PoisonableLock<std::monostate>& storage_lock() {
  static PoisonableLock<std::monostate> lock;
  return lock;
}

}  // namespace tessaline
