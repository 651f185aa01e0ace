#include "lib/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/unique_fd.hpp"

namespace tessaline {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

Result<void, std::error_code> write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Unexpected<std::error_code>{last_error()};
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result<void, std::error_code> sync_folder(const std::filesystem::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return Unexpected<std::error_code>{last_error()};
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return Unexpected<std::error_code>{last_error()};
  return {};
}

bool target_in_the_way(int errno_value) {
  return errno_value == EISDIR || errno_value == ENOTEMPTY || errno_value == EEXIST || errno_value == EBUSY;
}

}  // namespace

std::string os_error_text(const std::error_code& ec) { return ec.message(); }
std::string os_error_text(int errno_value) { return std::generic_category().message(errno_value); }

Result<FileState, std::error_code> query_file(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return FileState::Present;
  if (errno == ENOENT || errno == ENOTDIR) return FileState::Missing;
  return Unexpected<std::error_code>{last_error()};
}

Result<void, std::error_code> remove_file_if_present(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Unexpected<std::error_code>{last_error()};
  return {};
}

Result<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return Unexpected<std::error_code>{last_error()};
  std::string text;
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Unexpected<std::error_code>{last_error()};
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

Result<void, std::error_code> write_file_durably(const std::filesystem::path& path, std::string_view bytes) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) return Unexpected<std::error_code>{last_error()};
  auto written = write_all(fd.get(), bytes);
  if (!written) return written;
  if (::fsync(fd.get()) != 0) return Unexpected<std::error_code>{last_error()};
  if (fd.close() != 0) return Unexpected<std::error_code>{last_error()};
  return {};
}

std::filesystem::path temporary_path_for(const std::filesystem::path& target) {
  std::filesystem::path temporary = target;
  temporary += ".tmp";
  return temporary;
}

Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const AtomicWriteMessages& messages) {
  const std::filesystem::path temporary = temporary_path_for(target);
  auto written = write_file_durably(temporary, bytes);
  if (!written) return fail(messages.write_temporary + os_error_text(written.error()));
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int error = errno;
    return fail((target_in_the_way(error) ? messages.replace : messages.finalize) + os_error_text(error));
  }
  auto synced = sync_folder(target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path());
  if (!synced) return fail(messages.finalize + os_error_text(synced.error()));
  return {};
}

}  // namespace tessaline
