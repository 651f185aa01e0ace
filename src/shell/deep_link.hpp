#pragma once
// The second launch's arguments as a deep link of our own scheme.
#include <optional>
#include <string>
#include <vector>

namespace tessaline::shell {

// `args` holds the program path first. A link is taken only when exactly one
// argument follows and it is a URL of one of `schemes`.
std::optional<std::string> deep_link_from_args(const std::vector<std::string>& args,
                                               const std::vector<std::string>& schemes);

}  // namespace tessaline::shell
