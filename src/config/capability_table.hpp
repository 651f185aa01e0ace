#pragma once
#include "config/app_config.hpp"

namespace tessaline::config {
// The one capability of the interface: what pages of our own origin in
// window "main" may call, and the file-system scope.
Capability resolved_capability();
}  // namespace tessaline::config
