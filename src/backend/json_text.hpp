#pragma once
// Parsing a reply body that must be exactly one JSON value.
#include <string_view>

#include "lib/json.hpp"
#include "lib/result.hpp"

namespace tessaline::backend {

// One JSON value with optional whitespace around it; the error is the
// reader's message.
Result<Json> parse_json_text(std::string_view text);

}  // namespace tessaline::backend
