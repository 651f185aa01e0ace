#pragma once
// A lock around a value that remembers a holder that ended abnormally
// (left by an exception): from then on every attempt to take it fails.
#include <exception>
#include <mutex>
#include <utility>

#include "lib/result.hpp"

namespace tessaline {

template <class T>
class PoisonableLock {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), lock_(std::move(other.lock_)), exceptions_(other.exceptions_) {}
    ~Guard() {
      if (owner_ != nullptr && std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
    }
    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    friend class PoisonableLock;
    explicit Guard(PoisonableLock& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
    PoisonableLock* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  PoisonableLock() = default;
  explicit PoisonableLock(T value) : value_(std::move(value)) {}

  // Fails with `failure_message` once a holder has ended abnormally.
  Result<Guard> lock(const char* failure_message) {
    Guard guard(*this);
    if (poisoned_) return fail(failure_message);
    return guard;
  }

  bool poisoned() const { return poisoned_; }

 private:
  std::mutex mutex_;
  T value_{};
  bool poisoned_ = false;  // written and read only under mutex_
};

}  // namespace tessaline
