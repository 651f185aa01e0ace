/*
 * Reads, writes and compares files for the tests and runs outside tools through the shell.
 * Commands are single strings, so paths in them need shell_quote before they reach run_or_throw.
 */
#include "shell_plugins/test_files.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tessaline::testing {
namespace fs = std::filesystem;

void run_or_throw(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("command failed: " + command);
}

std::string read_text(const fs::path& path) {
  // A file that cannot be opened yields an empty string, not an exception.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

Bytes read_bytes(const fs::path& path) {
  auto text = read_text(path);
  return Bytes(text.begin(), text.end());
}

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the content can be read back
  // straight after.
  std::ofstream(path, std::ios::binary) << text;
}

std::string shell_quote(const std::string& s) {
  std::string out = "'";
  // A quote inside single quotes has to close, escape and reopen them: it's becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    auto rel = fs::relative(e.path(), dir).string();
    // Links come first because is_regular_file follows them and would record the target's content.
    if (e.is_symlink())
      out[rel] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file())
      out[rel] = read_text(e.path());
    else
      out[rel] = "<dir>";
  }
  return out;
}

}  // namespace tessaline::testing
