#pragma once
// Ids used as file or folder names: non-empty, only A-Z, a-z, 0-9, '-' and '_'.
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace tessaline {

Result<std::string> validate_path_segment(std::string_view value, std::string_view field_name);

}  // namespace tessaline
