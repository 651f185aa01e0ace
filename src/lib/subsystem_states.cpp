/*
 * Holds one type-erased object per type, created from makers and looked up by linear search under
 * a mutex. The lock covers the list, not the states themselves, which callers use after it is
 * released.
 */
#include "lib/subsystem_states.hpp"

#include <algorithm>

namespace tessaline {

// Pops explicitly from the back because the vector's own destruction does not promise that order.
SubsystemStates::~SubsystemStates() {
  while (!states_.empty()) states_.pop_back();
}

void SubsystemStates::make(const std::vector<StateMaker>& makers) {
  std::lock_guard guard(mutex_);
  for (const StateMaker& maker : makers) {
    // A type already held is skipped, so duplicates and repeated calls keep the first object. The
    // maker runs with the mutex held, so a state's constructor must not call back into this
    // object.
    const bool made = std::any_of(states_.begin(), states_.end(), [&](const auto& s) { return s.first == maker.type; });
    if (!made) states_.emplace_back(maker.type, maker.make());
  }
}

// The pointer survives later growth of the vector, which moves the shared_ptr and not the object.
void* SubsystemStates::find(std::type_index type) const {
  std::lock_guard guard(mutex_);
  for (const auto& [held, state] : states_) {
    if (held == type) return state.get();
  }
  throw std::logic_error(std::string("no subsystem registered the state ") + type.name());
}

}  // namespace tessaline
