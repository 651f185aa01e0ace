#pragma once
// The program's start: assembles the application and runs the window's event
// loop on the calling (main) thread until the application exits.
#include <functional>

#include "lib/app_handle.hpp"
#include "shell/command_router.hpp"

namespace tessaline::shell {

struct RunOptions {
  // Called once the router exists, before any window; test hosts add their
  // own commands here. The program leaves it empty.
  std::function<void(CommandRouter&, AppHandle&)> configure_router;
};

// Returns the process exit status. Start-up failures print one line to the
// standard error stream and return 101. With "--automation" as the first
// argument the webview accepts a WebDriver session (WebKitWebDriver).
int run(int argc, char** argv, const RunOptions& options = {});

}  // namespace tessaline::shell
