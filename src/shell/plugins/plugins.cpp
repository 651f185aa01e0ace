#include "shell/plugins/plugins.hpp"

namespace tessaline::shell {
void register_shell_plugins(PluginRegistry&) {}
}  // namespace tessaline::shell
