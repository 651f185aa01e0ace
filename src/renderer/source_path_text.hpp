#pragma once
#include <string>

#include "lib/result.hpp"

namespace tessaline::renderer {

// A user-chosen media path checked as a source file, as canonical text.
Result<std::string> source_path_string(const std::string& path);

}  // namespace tessaline::renderer
