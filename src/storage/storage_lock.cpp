/*
 * Gives every caller the same lock, built on first use.
 */
#include "storage/storage_lock.hpp"

namespace tessaline::storage {

PoisonableLock<std::monostate>& storage_lock() {
  static PoisonableLock<std::monostate> lock;
  return lock;
}

}  // namespace tessaline::storage
