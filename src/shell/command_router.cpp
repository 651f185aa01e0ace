/*
 * Sorts invocations by name and sees that refused or malformed ones are answered here. A
 * well-formed plugin name goes through route_plugin, which checks permission, finds the plugin,
 * parses the arguments and hands over the call. Other names must pass the program's own admission
 * check before the extra commands or the dispatcher see them.
 */
#include "shell/command_router.hpp"

#include "lib/json_text.hpp"
#include "shell/permissions.hpp"

namespace tessaline::shell {

// Splits at the first bar, so "plugin:a|b|c" gives "a" and "b|c"; an empty half is refused.
std::optional<PluginCommandName> parse_plugin_command(const std::string& name) {
  static constexpr std::string_view prefix = "plugin:";
  if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  auto bar = name.find('|', prefix.size());
  if (bar == std::string::npos) return std::nullopt;
  PluginCommandName out{name.substr(prefix.size(), bar - prefix.size()), name.substr(bar + 1)};
  if (out.module.empty() || out.command.empty()) return std::nullopt;
  return out;
}

// All four arguments are kept as references and must outlive the router.
CommandRouter::CommandRouter(Dispatcher& dispatcher, PluginRegistry& plugins, PluginHost& host,
                             const config::Capability& capability)
    : dispatcher_(dispatcher), plugins_(plugins), host_(host), capability_(capability) {}

void CommandRouter::route(Invocation invocation, const Caller& caller) {
  if (auto plugin_name = parse_plugin_command(invocation.name)) {
    route_plugin(invocation, *plugin_name, caller);
    return;
  }
  // A broken plugin name such as "plugin:dialog" stops here and never reaches the dispatcher.
  if (invocation.name.compare(0, 7, "plugin:") == 0) {
    invocation.responder.send(Reply::error(command_not_found(invocation.name)));
    return;
  }
  if (!program_command_admitted(caller)) {
    invocation.responder.send(Reply::error(command_not_allowed(invocation.name)));
    return;
  }
  // True means the extra command took the invocation and its answer; on false it must leave the
  // invocation intact, as it is moved on next.
  if (extra_ && extra_(invocation)) return;
  dispatcher_.invoke(std::move(invocation));
}

void CommandRouter::route_plugin(Invocation& invocation, const PluginCommandName& name, const Caller& caller) {
  const Responder& responder = invocation.responder;
  // Checked before the plugin is looked up, so a refused caller gets the same answer whether or
  // not the module exists.
  if (!plugin_command_admitted(capability_, invocation.name, caller)) {
    responder.send(Reply::error(command_not_allowed(invocation.name)));
    return;
  }
  Plugin* plugin = plugins_.find(name.module);
  if (plugin == nullptr) {
    responder.send(Reply::error(command_not_found(invocation.name)));
    return;
  }
  auto args = parse_command_arguments(invocation.args_json);
  if (!args) {
    responder.send(Reply::error(std::move(args).error()));
    return;
  }
  if (!args->is_object()) {
    responder.send(Reply::error("Failed to parse command arguments as JSON"));
    return;
  }
  PluginCall call{invocation.name, name.command, std::move(args).value(), caller, responder};
  // A plugin returns false only for a command it has not answered; otherwise a second reply would
  // go out.
  if (!plugin->handle(call, host_)) responder.send(Reply::error(command_not_found(invocation.name)));
}

}  // namespace tessaline::shell
