#pragma once
// The application cache folder: $XDG_CACHE_HOME (else ~/.cache) joined with
// the application identifier.
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace tessaline::backend {

inline constexpr std::string_view kApplicationIdentifier = "com.tessaline.desktop";

// Read from the environment at each call. A relative XDG_CACHE_HOME is
// ignored, as the XDG base directory rules say.
Result<std::string> app_cache_dir();

}  // namespace tessaline::backend
