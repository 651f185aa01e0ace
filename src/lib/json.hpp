#pragma once
// The one JSON type: insertion-ordered, so replies keep their field order.
#include <nlohmann/json.hpp>

namespace tessaline {
using Json = nlohmann::ordered_json;
}
