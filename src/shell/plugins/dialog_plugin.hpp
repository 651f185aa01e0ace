#pragma once
// plugin:dialog: open, save, message, ask, confirm. Picked paths join the
// file-system and asset scopes.
#include <memory>

#include "shell/plugin.hpp"
#include "shell/plugins/dialog_backend.hpp"

namespace tessaline::shell {

class DialogPlugin : public Plugin {
 public:
  explicit DialogPlugin(std::unique_ptr<DialogBackend> backend) : backend_(std::move(backend)) {}
  std::string_view name() const override { return "dialog"; }
  bool handle(PluginCall& call, PluginHost& host) override;

 private:
  void open(PluginCall& call, PluginHost& host);
  void save(PluginCall& call, PluginHost& host);
  void message(PluginCall& call, PluginHost& host);
  std::unique_ptr<DialogBackend> backend_;
};

}  // namespace tessaline::shell
