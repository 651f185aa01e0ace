/*
 * Wraps two file system operations so that a failure comes back as a Result.
 */
#include "backend/local_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tessaline::backend {
namespace {

std::string system_text(int error) { return std::error_code(error, std::system_category()).message(); }

}  // namespace

Result<void> create_folders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return fail(ec.message());
  return {};
}

Result<void> remove_file(const std::string& path) {
  // unlink leaves the cause in errno, so it is read before another call can replace it.
  if (::unlink(path.c_str()) != 0) return fail(system_text(errno));
  return {};
}

}  // namespace tessaline::backend
