#pragma once
// The one handler for every command invocation of the interface.
#include <string>

#include "lib/app_handle.hpp"
#include "lib/command_registry.hpp"
#include "lib/reply.hpp"

namespace tessaline {

struct Invocation {
  std::string name;
  std::string args_json;  // the argument object as sent; parsed by the task, not the caller
  Responder responder;
};

class Dispatcher {
 public:
  // Serves every command the build contains.
  explicit Dispatcher(AppHandle& app);
  Dispatcher(AppHandle& app, CommandRegistry registry);

  // Answers inline commands before returning, starts a task for the others
  // and returns true; returns false for an unknown name without answering.
  bool dispatch_command(Invocation& invocation);

  // dispatch_command, answering an unknown name with "Command <name> not found".
  void invoke(Invocation invocation);

 private:
  AppHandle& app_;
  CommandRegistry registry_;
};

std::string command_not_found(const std::string& name);

}  // namespace tessaline
