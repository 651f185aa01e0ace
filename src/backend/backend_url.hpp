#pragma once
// The address of a backend endpoint: base address and path.
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace tessaline::backend {

// `base` without its trailing '/' characters, followed by `path` unchanged.
// A path must begin with '/': glued to the base as it stands, a path such as
// "@other.example/x" would move the request, and its bearer token, to
// another host.
Result<std::string> backend_url(std::string_view base, std::string_view path);

inline constexpr std::string_view kPathMustBeAbsolute = "Backend request path must begin with '/'";

}  // namespace tessaline::backend
