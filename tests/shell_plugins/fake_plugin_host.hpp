/*
 * Lets a test call a plugin as if it were a plain function and then look at the side effects.
 * `call` wraps the arguments in a PluginCall, hands it to the plugin and blocks on a future until
 * the responder is used. Events sent through app() collect in `events_`, and the scopes and links
 * are real objects that plugin and test both change.
 */
#pragma once
// A PluginHost without a window: events are recorded, work posted to the main
// thread runs at once, restarts are counted.
#include <future>
#include <mutex>
#include <vector>

#include "config/app_config.hpp"
#include "shell/plugin.hpp"

namespace tessaline::testing {

class FakePluginHost : public shell::PluginHost {
 public:
  // The sink captures `this` and uses `mutex_` and `events_`, so both are declared before `app_`
  // and outlive it. The lock allows events from a plugin's own threads.
  FakePluginHost()
      : app_([this](const std::string& name, const Json& payload) {
          std::lock_guard lock(mutex_);
          events_.push_back({{"event", name}, {"payload", payload}});
        }),
        config_(*config::build_app_config({})) {}

  AppHandle& app() override { return app_; }
  const config::AppConfig& config() const override { return config_; }
  shell::WindowOps* window(std::string_view) override { return nullptr; }
  void post_to_main(std::function<void()> fn) override { fn(); }
  shell::PathScope& fs_scope() override { return fs_scope_; }
  shell::PathScope& asset_scope() override { return asset_scope_; }
  shell::DeepLinkState& deep_links() override { return deep_links_; }
  void request_restart() override { ++restarts; }
  void request_exit(int) override {}

  std::vector<Json> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  // Calls plugin:<module>|<command> on `plugin` and waits for its reply:
  // the value, or {"error": message}.
  Json call(shell::Plugin& plugin, const std::string& command, Json args = Json::object()) {
    // Shared ownership keeps the promise alive for a reply that comes after `handle` has returned.
    auto promise = std::make_shared<std::promise<Json>>();
    auto future = promise->get_future();
    shell::PluginCall c{
        "plugin:" + std::string(plugin.name()) + "|" + command, command, std::move(args),
        shell::Caller{"main", "main", shell::kAppOrigin}, Responder([promise](Reply r) {
          promise->set_value(r.is_error() ? Json{{"error", r.error_json()}} : Json::parse(r.json_text()));
        })};
    // An unknown command may never get a reply, so returning here avoids waiting for ever on the
    // future.
    if (!plugin.handle(c, *this)) return Json{{"error", "not handled"}};
    return future.get();
  }

  int restarts = 0;

 private:
  std::mutex mutex_;
  std::vector<Json> events_;
  AppHandle app_;
  config::AppConfig config_;
  shell::PathScope fs_scope_;
  shell::PathScope asset_scope_;
  shell::DeepLinkState deep_links_;
};

}  // namespace tessaline::testing
