#include "renderer/local_media_path.hpp"

#include <cerrno>
#include <system_error>

#include "filesystem_layout/source_path.hpp"

namespace tessaline::renderer {

Result<std::string> local_media_file(const std::string& path) {
  // The source-file rule (absolute, canonical, a regular file outside the
  // kernel's file systems); whatever it refuses reads as a missing file.
  auto checked = filesystem_layout::validate_source_path(path);
  if (!checked) return fail(std::generic_category().message(ENOENT));
  return checked->string();
}

std::string ffmpeg_file_url(const std::string& checked_path) { return "file:" + checked_path; }

}  // namespace tessaline::renderer
