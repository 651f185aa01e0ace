#pragma once
// What a command receives from its host besides its arguments: the signed-in
// user, the subsystems' states, the runtime and the way to emit events to
// the interface.
#include <functional>
#include <string>

#include "lib/json.hpp"
#include "lib/runtime.hpp"
#include "lib/subsystem_states.hpp"
#include "lib/user_state.hpp"

namespace tessaline {

// Delivers one event to the interface; may be called from any thread.
using EventSink = std::function<void(const std::string& event, const Json& payload)>;

class AppHandle {
 public:
  explicit AppHandle(EventSink sink, std::size_t workers = 0);
  AppHandle(const AppHandle&) = delete;
  AppHandle& operator=(const AppHandle&) = delete;

  UserState& user_state() { return user_state_; }
  // The state a subsystem registered beside its commands.
  template <class T>
  T& state() {
    return states_.get<T>();
  }
  SubsystemStates& states() { return states_; }
  Runtime& runtime() { return runtime_; }
  void emit(const std::string& event, const Json& payload) const;

 private:
  EventSink sink_;
  SubsystemStates states_;
  UserState user_state_;
  Runtime runtime_;  // last: its threads stop before the states go
};

}  // namespace tessaline
