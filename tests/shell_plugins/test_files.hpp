#pragma once
// Small file and process helpers for the shell plugin tests.
#include <filesystem>
#include <map>
#include <string>

#include "lib/json_read.hpp"

namespace tessaline::testing {

void run_or_throw(const std::string& command);
std::string read_text(const std::filesystem::path& path);
Bytes read_bytes(const std::filesystem::path& path);
void write_text(const std::filesystem::path& path, const std::string& text);
std::string shell_quote(const std::string& s);
// Every entry below dir with its content (links as "-> target"), for "nothing changed" checks.
std::map<std::string, std::string> snapshot(const std::filesystem::path& dir);

}  // namespace tessaline::testing
