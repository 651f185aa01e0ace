/*
 * Copies a body into an anonymous memory file and seals it, and reads such a file back once its
 * seals are checked. Both loops carry on after partial transfers and interrupted calls.
 */
#include "shell/sealed_memory_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tessaline::shell {

Result<std::unique_ptr<UniqueFd>> sealed_memory_file(const Bytes& body) {
  auto fd = std::make_unique<UniqueFd>(memfd_create("tessaline-reply", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd->valid()) return fail(std::string("memory file: ") + std::strerror(errno));
  // write() rather than a mapping: fresh mapped pages fault one by one, which
  // costs more than the copy here.
  std::size_t done = 0;
  while (done < body.size()) {
    const ssize_t n = ::write(fd->get(), body.data() + done, body.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 sets no errno, so EIO is reported.
    if (n <= 0) return fail(std::string("memory file: ") + std::strerror(n < 0 ? errno : EIO));
    done += static_cast<std::size_t>(n);
  }
  // Sealed last, since F_SEAL_WRITE would refuse the writes above; F_SEAL_SEAL bars further seals.
  if (fcntl(fd->get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
    return fail(std::string("memory file: ") + std::strerror(errno));
  return fd;
}

Result<std::string> read_sealed_memory_file(int fd) {
  constexpr int kSealed = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
  const int seals = fcntl(fd, F_GET_SEALS);
  // Checked before fstat, so the size read there can no longer change.
  if (seals < 0 || (seals & kSealed) != kSealed) return fail("memory file: not sealed");
  struct stat info {};
  if (fstat(fd, &info) != 0) return fail(std::string("memory file: ") + std::strerror(errno));
  if (!S_ISREG(info.st_mode) || info.st_size < 0) return fail("memory file: not sealed");
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    // A passed descriptor shares the writer's file position, which writing leaves at the end, so
    // each read names its offset.
    const ssize_t n = pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("memory file: short read");
    done += static_cast<std::size_t>(n);
  }
  return text;
}

}  // namespace tessaline::shell
