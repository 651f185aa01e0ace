#pragma once
#include <string>

#include "lib/json_read.hpp"

namespace tessaline {
// Standard alphabet with padding.
std::string base64_encode(const Bytes& bytes);
}  // namespace tessaline
