/*
 * Collects command handlers and state makers under unique keys and looks commands up by name.
 * Registration checks first and stores afterwards, so a rejected name or type leaves the tables
 * unchanged.
 */
#include "lib/command_registry.hpp"

#include <stdexcept>

#include "lib/command_table.hpp"

namespace tessaline {

void CommandRegistry::check_new(std::string_view name) const {
  if (!is_command_name(name)) throw std::logic_error("not a command name: " + std::string(name));
  if (entries_.count(std::string(name)) != 0) throw std::logic_error("command registered twice: " + std::string(name));
}

void CommandRegistry::add_inline(std::string_view name, InlineHandler handler) {
  check_new(name);
  // The subscript creates the entry, which is why check_new has to run before it. The other
  // handler stays empty and tells the two kinds apart.
  entries_[std::string(name)].inline_handler = std::move(handler);
}

void CommandRegistry::add_task(std::string_view name, TaskHandler handler) {
  check_new(name);
  entries_[std::string(name)].task_handler = std::move(handler);
}

void CommandRegistry::add_state(StateMaker maker) {
  for (const StateMaker& held : states_) {
    if (held.type == maker.type) throw std::logic_error(std::string("state registered twice: ") + maker.type.name());
  }
  states_.push_back(std::move(maker));
}

const CommandRegistry::Entry* CommandRegistry::find(std::string_view name) const {
  auto it = entries_.find(std::string(name));
  // The pointer survives later registrations, because an unordered_map does not move its elements
  // when it grows.
  return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace tessaline
