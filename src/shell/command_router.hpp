#pragma once
// Where every invocation of the interface goes: plugin commands to their
// plugin after the permission check, the program's commands to the dispatcher.
#include <optional>
#include <string>

#include "config/app_config.hpp"
#include "lib/dispatcher.hpp"
#include "shell/plugin.hpp"

namespace tessaline::shell {

// "plugin:dialog|open" -> {"dialog", "open"}; nullopt for any other name.
struct PluginCommandName {
  std::string module;
  std::string command;
};
std::optional<PluginCommandName> parse_plugin_command(const std::string& name);

class CommandRouter {
 public:
  CommandRouter(Dispatcher& dispatcher, PluginRegistry& plugins, PluginHost& host,
                const config::Capability& capability);

  // Answers through invocation.responder exactly once. Plugin commands on the
  // main thread only; the program's commands from any thread (the command
  // socket's reader routes them), as the dispatcher only starts tasks.
  void route(Invocation invocation, const Caller& caller);

  // Commands tried before the dispatcher, for admitted callers only; callable
  // from any thread. Test hosts use it; the program itself never sets it.
  using ExtraCommands = std::function<bool(Invocation&)>;
  void set_extra_commands(ExtraCommands extra) { extra_ = std::move(extra); }

 private:
  void route_plugin(Invocation& invocation, const PluginCommandName& name, const Caller& caller);

  Dispatcher& dispatcher_;
  PluginRegistry& plugins_;
  PluginHost& host_;
  const config::Capability& capability_;
  ExtraCommands extra_;
};

}  // namespace tessaline::shell
