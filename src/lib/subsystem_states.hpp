#pragma once
// The states subsystems keep for the life of the process, one of each type.
// A subsystem registers its state type beside its commands
// (CommandRegistry::add_state); the dispatcher makes every registered state
// when it starts, and commands reach theirs through AppHandle::state<T>().
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace tessaline {

struct StateMaker {
  std::type_index type;
  std::function<std::shared_ptr<void>()> make;
};

template <class T>
StateMaker state_maker() {
  return {typeid(T), [] { return std::static_pointer_cast<void>(std::make_shared<T>()); }};
}

class SubsystemStates {
 public:
  SubsystemStates() = default;
  SubsystemStates(const SubsystemStates&) = delete;
  SubsystemStates& operator=(const SubsystemStates&) = delete;
  // Last made, first gone.
  ~SubsystemStates();

  // Makes each state not made yet.
  void make(const std::vector<StateMaker>& makers);

  // Throws std::logic_error for a state no subsystem registered: a build
  // mistake, caught by the tests.
  template <class T>
  T& get() const {
    return *static_cast<T*>(find(typeid(T)));
  }

 private:
  void* find(std::type_index type) const;

  mutable std::mutex mutex_;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> states_;
};

}  // namespace tessaline
