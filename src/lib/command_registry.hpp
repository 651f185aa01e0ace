#pragma once
// The table of served commands. Each subsystem adds its own commands, and
// the state they share, from a registration function of its folder; the
// dispatcher never names them.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib/command.hpp"
#include "lib/subsystem_states.hpp"

namespace tessaline {

class CommandRegistry {
 public:
  struct Entry {
    InlineHandler inline_handler;  // set for commands answered on the calling thread
    TaskHandler task_handler;      // set for commands run as tasks on the workers
  };

  // Both throw std::logic_error for a name outside the command table or a
  // name registered twice: a build mistake, caught by the tests at start-up.
  void add_inline(std::string_view name, InlineHandler handler);
  void add_task(std::string_view name, TaskHandler handler);

  // The subsystem's state of type T (default-made), kept for the life of the
  // process. Throws std::logic_error for a type registered twice.
  template <class T>
  void add_state() {
    add_state(state_maker<T>());
  }
  void add_state(StateMaker maker);
  const std::vector<StateMaker>& states() const { return states_; }

  const Entry* find(std::string_view name) const;
  std::size_t size() const { return entries_.size(); }

 private:
  void check_new(std::string_view name) const;
  std::unordered_map<std::string, Entry> entries_;
  std::vector<StateMaker> states_;
};

void register_inline_commands(CommandRegistry& registry);
// Every subsystem's commands; generated at build time from the subsystems present.
void register_all_commands(CommandRegistry& registry);

}  // namespace tessaline
