#pragma once
// SHA-256 of a file's bytes, streamed through one buffer.
#include <filesystem>
#include <string>

#include "lib/result.hpp"

namespace tessaline::media {

// 64 lower-case hexadecimal digits. Fails with "Failed to open file for
// hashing: " or "Failed to read file for hashing: " and the system's text.
Result<std::string> hash_file_sha256(const std::filesystem::path& path);

}  // namespace tessaline::media
