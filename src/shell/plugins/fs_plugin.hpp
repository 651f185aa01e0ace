#pragma once
// plugin:fs: the file-system commands the interface uses, within the fs scope.
#include "shell/plugin.hpp"

namespace tessaline::shell {

class FsPlugin : public Plugin {
 public:
  std::string_view name() const override { return "fs"; }
  bool handle(PluginCall& call, PluginHost& host) override;
};

}  // namespace tessaline::shell
