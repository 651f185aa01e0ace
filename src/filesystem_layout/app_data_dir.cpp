/*
 * Finds the per-user data folder from the environment, falling back to the password database when
 * HOME is unset or empty. It only computes a path: nothing is created or checked on disk.
 */
#include "filesystem_layout/app_data_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tessaline {
namespace {

std::string env_value(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string home_from_password_database() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when there is no fixed limit, hence the fallback size.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A missing entry is reported as success with a null `found`. The strings point into `buffer`,
  // so the folder is copied out before returning.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  return found->pw_dir == nullptr ? std::string() : std::string(found->pw_dir);
}

}  // namespace

Result<std::filesystem::path> app_data_dir() {
  // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
  std::filesystem::path data_home = env_value("XDG_DATA_HOME");
  if (data_home.empty() || !data_home.is_absolute()) {
    std::filesystem::path home = env_value("HOME");
    if (home.empty()) home = home_from_password_database();
    // A relative HOME is an error; the password database is not tried for it.
    if (home.empty() || !home.is_absolute()) return fail("Failed to get app data dir: unknown home directory");
    data_home = home / ".local" / "share";
  }
  return data_home / kAppIdentifier;
}

}  // namespace tessaline
