/*
 * Turns an absolute path into the canonical path of a regular file, together with its size and
 * modification time. resolve_source_media first runs validate_source_path, then reads the metadata
 * through the canonical path, so the reported path and numbers belong together. Each failure ends
 * the sequence and comes back as error text.
 */
#include "filesystem_layout/source_path.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "lib/file_io.hpp"
#include "lib/utf8_text.hpp"

namespace tessaline::filesystem_layout {
namespace {

// Whole milliseconds since 1970, cut toward zero; 0 for a time before 1970.
std::uint64_t unix_millis(const timespec& t) {
  // The test comes before the casts because a negative second count would wrap to a huge unsigned
  // value. For example, 5 s and 1,999,999 ns give 5000 + 1 = 5001.
  if (t.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(t.tv_sec) * 1000 + static_cast<std::uint64_t>(t.tv_nsec) / 1000000;
}

}  // namespace

Result<std::filesystem::path> validate_source_path(const std::string& path) {
  if (path.empty() || path.front() != '/') return fail("Source path must be absolute");
  // A NUL would silently cut the path short in every system call.
  if (path.find('\0') != std::string::npos) {
    return fail("Failed to canonicalize source path: " + os_error_text(EINVAL));
  }
  std::error_code ec;
  // Resolves symbolic links, "." and ".." and needs every component to exist, so a missing file
  // already fails here.
  std::filesystem::path canonical = std::filesystem::canonical(path, ec);
  if (ec) return fail("Failed to canonicalize source path: " + os_error_text(ec));
  struct stat st {};
  if (::stat(canonical.c_str(), &st) != 0) return fail("Failed to read source file metadata: " + os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return fail("Source path must point to a file");
  return canonical;
}

Json ResolvedSourceMedia::to_json() const {
  Json out = Json::object();
  out["sourcePath"] = source_path;
  out["size"] = size;
  out["lastModified"] = last_modified;
  return out;
}

Result<ResolvedSourceMedia> resolve_source_media(const std::string& path) {
  TL_TRY(std::filesystem::path canonical, validate_source_path(path));
  struct stat st {};
  if (::stat(canonical.c_str(), &st) != 0) return fail("Failed to read source file metadata: " + os_error_text(errno));
  ResolvedSourceMedia resolved;
  resolved.size = static_cast<std::uint64_t>(st.st_size);
  resolved.last_modified = unix_millis(st.st_mtim);
  resolved.source_path = canonical.string();
  // Linux file names may hold arbitrary bytes, but JSON text has to be UTF-8. The canonical path
  // is the one tested, since a link with a plain name can lead to a target without one.
  if (!is_valid_utf8(resolved.source_path)) return fail("Source path is not valid UTF-8");
  return resolved;
}

}  // namespace tessaline::filesystem_layout
