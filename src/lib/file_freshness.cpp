/*
 * Judges currency by comparing stat write times, following links; a failed stat gives no time.
 */
#include "lib/file_freshness.hpp"

#include <sys/stat.h>

namespace tessaline {

std::optional<timespec> modified_at(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mtim;
}

bool is_newer_than_source(const std::filesystem::path& file, const std::filesystem::path& source) {
  auto made = modified_at(file);
  auto from = modified_at(source);
  if (!made || !from) return false;
  // Nanoseconds count only within the same second: 10s+5ns against 10s+6ns is false.
  return made->tv_sec != from->tv_sec ? made->tv_sec > from->tv_sec : made->tv_nsec >= from->tv_nsec;
}

}  // namespace tessaline
