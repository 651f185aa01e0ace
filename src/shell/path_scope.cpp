/*
 * Decides whether a local path may be used, by resolving it on disk and testing the result against
 * glob patterns and individually added files. The pattern lists are set at construction, while the
 * file list grows at run time under the mutex. Paths are resolved before the lock is taken, so
 * slow disk access does not hold up other threads.
 */
#include "shell/path_scope.hpp"

#include <algorithm>
#include <system_error>

namespace tessaline::shell {

bool glob_match(std::string_view p, std::string_view t) {
  if (p.empty()) return t.empty();
  if (p.substr(0, 2) == "**") {
    std::string_view rest = p.substr(2);
    for (std::size_t i = 0; i <= t.size(); ++i)
      if (glob_match(rest, t.substr(i))) return true;
    return false;
  }
  if (p[0] == '*') {
    std::string_view rest = p.substr(1);
    for (std::size_t i = 0; i <= t.size(); ++i) {
      if (glob_match(rest, t.substr(i))) return true;
      if (i < t.size() && t[i] == '/') return false;
    }
    return false;
  }
  if (t.empty()) return false;
  if (p[0] == '?') return t[0] != '/' && glob_match(p.substr(1), t.substr(1));
  return p[0] == t[0] && glob_match(p.substr(1), t.substr(1));
}

Result<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
  std::error_code ec;
  auto canonical = std::filesystem::canonical(path, ec);
  if (ec) return fail(ec.message());
  return canonical;
}

PathScope::PathScope(std::vector<std::string> allow, std::vector<std::string> deny)
    : allow_(std::move(allow)), deny_(std::move(deny)) {}

void PathScope::allow_file(const std::filesystem::path& path) {
  auto canonical = canonical_path(path);
  std::string entry = canonical ? canonical->string() : path.lexically_normal().string();
  std::lock_guard lock(mutex_);
  if (std::find(files_.begin(), files_.end(), entry) == files_.end()) files_.push_back(std::move(entry));
}

bool PathScope::allows(const std::filesystem::path& path) const {
  if (!path.is_absolute()) return false;
  auto canonical = canonical_path(path);
  std::lock_guard lock(mutex_);
  if (!canonical) {
    // Only a picked file that does not exist yet (a save target) passes.
    std::string normal = path.lexically_normal().string();
    return std::find(files_.begin(), files_.end(), normal) != files_.end();
  }
  const std::string text = canonical->string();
  // Deny patterns come before the picked files, so for an existing path a deny match wins over a
  // pick.
  for (const auto& pattern : deny_)
    if (glob_match(pattern, text)) return false;
  if (std::find(files_.begin(), files_.end(), text) != files_.end()) return true;
  return std::any_of(allow_.begin(), allow_.end(), [&](const std::string& p) { return glob_match(p, text); });
}

}  // namespace tessaline::shell
