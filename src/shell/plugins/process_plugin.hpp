#pragma once
// plugin:process: `restart` starts the program again in place.
#include "shell/plugin.hpp"

namespace tessaline::shell {

class ProcessPlugin : public Plugin {
 public:
  std::string_view name() const override { return "process"; }
  bool handle(PluginCall& call, PluginHost& host) override;
};

}  // namespace tessaline::shell
