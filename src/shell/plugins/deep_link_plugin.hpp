#pragma once
// plugin:deep-link: `get_current` answers the links the program was started
// or last handed with, or null.
#include "shell/plugin.hpp"

namespace tessaline::shell {

class DeepLinkPlugin : public Plugin {
 public:
  std::string_view name() const override { return "deep-link"; }
  bool handle(PluginCall& call, PluginHost& host) override;
};

}  // namespace tessaline::shell
