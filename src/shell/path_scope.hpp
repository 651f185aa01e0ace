#pragma once
// A set of allowed local paths: glob patterns over canonical paths ("*"
// stays inside one folder, "**" spans folders) plus single files added at run
// time (files the user picked in a dialog). Matching is always done on the
// canonical path, with ".." and symbolic links resolved, never on the text
// a page sent.
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "lib/result.hpp"

namespace tessaline::shell {

class PathScope {
 public:
  PathScope() = default;
  PathScope(std::vector<std::string> allow, std::vector<std::string> deny);

  // Allows this one file (canonicalised when it exists, as given otherwise,
  // so a file picked in a save dialog may be created).
  void allow_file(const std::filesystem::path& path);

  // True when the path, canonicalised, matches an allow pattern or a picked
  // file and no deny pattern. A path that cannot be canonicalised is refused
  // unless it is a picked file that does not exist yet.
  bool allows(const std::filesystem::path& path) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> allow_;
  std::vector<std::string> deny_;
  std::vector<std::string> files_;
};

// "*" matches within one path segment, "**" across segments, "?" one
// character other than '/'.
bool glob_match(std::string_view pattern, std::string_view text);

// The canonical form of an existing path (absolute, no "..", no symbolic links).
Result<std::filesystem::path> canonical_path(const std::filesystem::path& path);

}  // namespace tessaline::shell
