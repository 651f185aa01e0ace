#pragma once
// The shell's own modules: "window" (operations on the calling window) and
// "app" (identity queries).
#include <memory>

#include "shell/plugin.hpp"

namespace tessaline::shell {
std::unique_ptr<Plugin> make_window_plugin();
std::unique_ptr<Plugin> make_app_plugin();
}  // namespace tessaline::shell
