/*
 * Finds the user's base folder for data, cache or configuration and appends the application
 * identifier. An absolute XDG variable wins; otherwise the path is built under the home folder,
 * taken from HOME or the password database. An empty path means "not known" between the helpers
 * and becomes an error in user_base_folder.
 */
#include "lib/app_dirs.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tessaline {
namespace {

struct FolderRule {
  const char* variable;
  const char* under_home;
};

FolderRule rule_for(AppFolder kind) {
  switch (kind) {
    case AppFolder::Data:
      return {"XDG_DATA_HOME", ".local/share"};
    case AppFolder::Cache:
      return {"XDG_CACHE_HOME", ".cache"};
    case AppFolder::Config:
      break;
  }
  return {"XDG_CONFIG_HOME", ".config"};
}

std::filesystem::path absolute_env(const char* name) {
  const char* value = std::getenv(name);
  // Unset, empty and relative values all give an empty path, so callers need one test to move to
  // the next source.
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

}  // namespace

std::filesystem::path home_dir() {
  std::filesystem::path home = absolute_env("HOME");
  if (!home.empty()) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when the system states no limit, hence the fixed fallback size.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is no error to getpwuid_r: it returns 0 and leaves found null, so both
  // are tested.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  if (found->pw_dir == nullptr || found->pw_dir[0] != '/') return {};
  // pw_dir points into buffer; converting it to a path copies the text before the buffer is freed.
  return found->pw_dir;
}

Result<std::filesystem::path> user_base_folder(AppFolder kind) {
  FolderRule rule = rule_for(kind);
  std::filesystem::path base = absolute_env(rule.variable);
  if (!base.empty()) return base;
  std::filesystem::path home = home_dir();
  if (home.empty()) return fail("unknown home directory");
  return home / rule.under_home;
}

Result<std::filesystem::path> app_folder(AppFolder kind) {
  TL_TRY(std::filesystem::path base, user_base_folder(kind));
  return base / kApplicationId;
}

Result<std::filesystem::path> app_data_dir() {
  auto folder = app_folder(AppFolder::Data);
  if (!folder) return fail("Failed to get app data dir: " + folder.error());
  return folder;
}

Result<std::filesystem::path> app_cache_dir() {
  auto folder = app_folder(AppFolder::Cache);
  if (!folder) return fail("no home folder is known for the cache folder");
  return folder;
}

}  // namespace tessaline
