/*
 * Works out the cache folder's path from the environment, then the user database, without creating
 * the folder.
 */
#include "backend/app_cache_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tessaline::backend {
namespace {

std::string home_dir() {
  const char* home = std::getenv("HOME");
  // An unset, empty or relative HOME falls through to the password entry.
  if (home != nullptr && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return {};
}

}  // namespace

Result<std::string> app_cache_dir() {
  std::string base;
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    std::string home = home_dir();
    if (home.empty()) return fail("no home folder is known for the cache folder");
    base = home + "/.cache";
  }
  // Either branch leaves an absolute path, so base is not empty and back() is valid; /c and /c/
  // end up the same.
  if (base.back() != '/') base += '/';
  return base + std::string(kApplicationIdentifier);
}

}  // namespace tessaline::backend
