#pragma once
// The file-system commands the interface calls, each checked against the scope.
#include <string>

#include "lib/result.hpp"
#include "shell/plugins/fs_scope.hpp"

namespace tessaline::shell {

// Writes UTF-8 text to a file in scope, creating or truncating it. The last
// path component is not followed if it is a symbolic link.
Status write_text_file(const FsScope& scope, const std::string& path, const std::string& contents);

}  // namespace tessaline::shell
