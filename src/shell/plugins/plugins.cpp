/*
 * Creates the shell's plugins and hands each one to the registry, which takes ownership.
 */
#include "shell/plugins/plugins.hpp"

#include "shell/plugins/deep_link_plugin.hpp"
#include "shell/plugins/dialog_plugin.hpp"
#include "shell/plugins/fs_plugin.hpp"
#include "shell/plugins/host_seams.hpp"
#include "shell/plugins/opener_plugin.hpp"
#include "shell/plugins/process_plugin.hpp"
#include "shell/plugins/updater_plugin.hpp"

namespace tessaline::shell {

void register_shell_plugins(PluginRegistry& registry) {
  registry.add(std::make_unique<OpenerPlugin>());
  registry.add(std::make_unique<FsPlugin>());
  // The backend comes from whichever host_seams implementation is linked in, so this code is the
  // same for the program and its test hosts.
  registry.add(std::make_unique<DialogPlugin>(make_dialog_backend()));
  registry.add(std::make_unique<DeepLinkPlugin>());
  registry.add(std::make_unique<UpdaterPlugin>());
  registry.add(std::make_unique<ProcessPlugin>());
}

}  // namespace tessaline::shell
