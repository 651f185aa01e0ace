#pragma once
// The file-system commands the interface calls, each checked against the scope.
#include <string>

#include "lib/result.hpp"
#include "shell/path_scope.hpp"

namespace tessaline::shell {

// Writes UTF-8 text to a file in scope, creating or truncating it. A symbolic
// link in the last path component is not followed.
Result<void> write_text_file(const PathScope& scope, const std::string& path, const std::string& contents);

}  // namespace tessaline::shell
