#pragma once
#include "shell/plugin.hpp"

namespace tessaline::shell {
// Adds the shell's plugins in their start-up order: shell opener, file
// system, dialog, deep link, updater, process.
void register_shell_plugins(PluginRegistry& registry);
}  // namespace tessaline::shell
