#pragma once
// Shell plugins: named modules whose commands the interface calls as
// "plugin:<name>|<command>". The router admits a call only when the compiled
// capability grants it (see permissions.hpp), then hands it to the plugin.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_handle.hpp"
#include "lib/json.hpp"
#include "lib/reply.hpp"
#include "shell/caller.hpp"
#include "shell/path_scope.hpp"
#include "shell/window_ops.hpp"

namespace tessaline::config {
struct AppConfig;
}

namespace tessaline::shell {

// The links handed to the program by the system (the deep-link plugin's
// "current" link). Shared by the second-launch hand-over and the plugin.
class DeepLinkState {
 public:
  void set_current(std::vector<std::string> urls);
  std::vector<std::string> current() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> urls_;
};

// What a plugin may use of the shell. Every member is safe to call from the
// main thread; `app()`, `post_to_main()` and the scopes from any thread.
class PluginHost {
 public:
  virtual ~PluginHost() = default;
  virtual AppHandle& app() = 0;
  virtual const config::AppConfig& config() const = 0;
  // The window with this label, or null.
  virtual WindowOps* window(std::string_view label) = 0;
  // Runs `fn` on the main thread soon (from any thread).
  virtual void post_to_main(std::function<void()> fn) = 0;
  // Paths the file-system plugin may touch; picked files widen it.
  virtual PathScope& fs_scope() = 0;
  // Files the asset protocol may serve; picked files widen it.
  virtual PathScope& asset_scope() = 0;
  virtual DeepLinkState& deep_links() = 0;
  // Ends the event loop and starts the program again with the same arguments.
  virtual void request_restart() = 0;
  // Ends the event loop; the process exits with `code`.
  virtual void request_exit(int code) = 0;
};

// One admitted call of a plugin command.
struct PluginCall {
  std::string full_name;  // "plugin:dialog|open"
  std::string command;    // "open"
  Json args;              // the argument object ({} when none was sent)
  Caller caller;
  // Exactly one reply; may be sent later, from any thread.
  Responder responder;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  // The module name used in "plugin:<name>|...", e.g. "dialog", "fs", "deep-link".
  virtual std::string_view name() const = 0;
  // Called on the main thread for an admitted call. Return false when the
  // plugin has no such command (the router then answers "Command X not
  // found"); otherwise answer through call.responder, now or later. Long or
  // blocking work goes to host.app().runtime(), never the main thread.
  virtual bool handle(PluginCall& call, PluginHost& host) = 0;
};

// The plugins in registration order; looked up by name.
class PluginRegistry {
 public:
  void add(std::unique_ptr<Plugin> plugin);
  Plugin* find(std::string_view name) const;
  std::vector<std::string_view> names() const;

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
};

}  // namespace tessaline::shell
