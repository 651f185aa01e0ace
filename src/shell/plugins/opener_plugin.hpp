#pragma once
// plugin:shell: `open` hands a web, mail or phone link to the desktop's
// default handler (GIO). Other schemes and local paths are refused, so a page
// cannot run programs or open files through it.
#include <string>

#include "lib/result.hpp"
#include "shell/plugin.hpp"

namespace tessaline::shell {

// Only "https://", "http://", "mailto:" and "tel:" links are opened.
Result<void> check_openable(const std::string& url);

class OpenerPlugin : public Plugin {
 public:
  std::string_view name() const override { return "shell"; }
  bool handle(PluginCall& call, PluginHost& host) override;
};

}  // namespace tessaline::shell
