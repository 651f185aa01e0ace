/*
 * Keeps a list of resolved paths and decides whether a requested path falls under one of them.
 * Entries and requests both pass through resolve_for_scope, so they compare in the same form. The
 * list only grows, and a mutex guards it so that checks and additions may come from different
 * threads.
 */
#include "shell/plugins/fs_scope.hpp"

#include <cstdlib>

namespace tessaline::shell {
namespace fs = std::filesystem;
namespace {

fs::path xdg(const char* var, const char* home_fallback) {
  // A relative value is ignored, as the XDG rules ask, and the folder under HOME is used.
  if (const char* v = std::getenv(var); v && *v == '/') return v;
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/") / home_fallback;
}

bool is_within(const fs::path& path, const fs::path& base) {
  // Compares whole components, so "/a/bc" is not within "/a/b" although the text matches.
  auto [b, p] = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
  return b == base.end();
}

}  // namespace

AppFolders AppFolders::from_environment(const std::string& identifier) {
  AppFolders f;
  f.config = xdg("XDG_CONFIG_HOME", ".config") / identifier;
  f.data = xdg("XDG_DATA_HOME", ".local/share") / identifier;
  f.local_data = f.data;
  f.cache = xdg("XDG_CACHE_HOME", ".cache") / identifier;
  f.log = f.data / "logs";
  return f;
}

Result<fs::path> resolve_for_scope(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return fail("forbidden path: " + path);
  fs::path p(path);
  if (!p.is_absolute()) return fail("forbidden path: " + path);
  std::error_code ec;
  // Accepts a path whose tail does not exist yet, so a file about to be created can be checked
  // too.
  auto resolved = fs::weakly_canonical(p.lexically_normal(), ec);
  if (ec) return fail("forbidden path: " + path);
  // "/a/b/" ends in an empty component and would not equal "/a/b", so the trailing slash is
  // dropped; the root keeps its own.
  if (!resolved.has_filename() && resolved != resolved.root_path()) resolved = resolved.parent_path();
  return resolved;
}

FsScope::FsScope(const AppFolders& folders) {
  // The log folder needs its own entry: files in it lie two levels below data, beyond what the
  // data entry allows.
  for (const auto& dir : {folders.config, folders.data, folders.local_data, folders.cache, folders.log})
    allow_folder_and_children(dir);
}

void FsScope::allow_folder_and_children(const fs::path& dir) {
  auto resolved = resolve_for_scope(dir.string());
  // A folder that cannot be resolved is left out silently, and the scope stays as it was.
  if (!resolved) return;
  std::lock_guard lock(mutex_);
  entries_.push_back({*resolved, Entry::Kind::Children});
}

void FsScope::allow_picked(const fs::path& path, bool is_directory) {
  auto resolved = resolve_for_scope(path.string());
  if (!resolved) return;
  std::lock_guard lock(mutex_);
  entries_.push_back({*resolved, is_directory ? Entry::Kind::Tree : Entry::Kind::Exact});
}

bool FsScope::contains(const fs::path& resolved) const {
  std::lock_guard lock(mutex_);
  for (const auto& e : entries_) {
    switch (e.kind) {
      case Entry::Kind::Exact:
        if (resolved == e.path) return true;
        break;
      case Entry::Kind::Children:
        // For the entry "/d" this admits "/d" and "/d/x", but not "/d/x/y", whose parent is
        // "/d/x".
        if (resolved == e.path || resolved.parent_path() == e.path) return true;
        break;
      case Entry::Kind::Tree:
        if (is_within(resolved, e.path)) return true;
        break;
    }
  }
  return false;
}

Result<fs::path> FsScope::admit(const std::string& path) const {
  TL_TRY(auto resolved, resolve_for_scope(path));
  if (!contains(resolved)) return fail("forbidden path: " + path);
  return resolved;
}

}  // namespace tessaline::shell
