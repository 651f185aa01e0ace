#pragma once
// plugin:updater: `check` looks for a newer release and keeps it under a
// resource id; `download_and_install` fetches, verifies and installs that
// release, reporting progress as "updater://download" events for its channel.
#include <map>
#include <memory>
#include <mutex>

#include "shell/plugin.hpp"
#include "updater/updater.hpp"

namespace tessaline::shell {

inline constexpr const char* kUpdaterDownloadEvent = "updater://download";

// The settings of this build: the "updater" plugin settings and version of the
// configuration, the running program's folder as install target.
updater::UpdaterSettings updater_settings_from(const config::AppConfig& config);

class UpdaterPlugin : public Plugin {
 public:
  std::string_view name() const override { return "updater"; }
  bool handle(PluginCall& call, PluginHost& host) override;

 private:
  void check(PluginCall& call, PluginHost& host);
  void download_and_install(PluginCall& call, PluginHost& host);

  std::mutex mutex_;
  // One install at a time: a second one waits rather than swapping the folder under the first.
  std::shared_ptr<std::mutex> install_mutex_ = std::make_shared<std::mutex>();
  std::map<std::uint32_t, updater::Release> releases_;
  std::uint32_t next_rid_ = 1;
};

}  // namespace tessaline::shell
