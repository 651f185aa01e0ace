#include "renderer/local_media_path.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tessaline::renderer {
namespace {

bool under(const std::string& path, const char* root) {
  std::string prefix = std::string(root) + "/";
  return path == root || path.starts_with(prefix);
}

}  // namespace

Result<std::string> local_media_file(const std::string& path) {
  const std::string missing = std::generic_category().message(ENOENT);
  if (path.empty() || path.find('\0') != std::string::npos) return fail(missing);
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::canonical(path, ec);
  if (ec) return fail(ec.message());
  std::string text = canonical.string();
  if (under(text, "/proc") || under(text, "/sys") || under(text, "/dev")) return fail(missing);
  struct stat st {};
  if (::stat(text.c_str(), &st) != 0) return fail(std::generic_category().message(errno));
  if (!S_ISREG(st.st_mode)) return fail(missing);
  return text;
}

std::string ffmpeg_file_url(const std::string& checked_path) { return "file:" + checked_path; }

}  // namespace tessaline::renderer
