#include "shell/sealed_memory_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>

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
    if (n <= 0) return fail(std::string("memory file: ") + std::strerror(n < 0 ? errno : EIO));
    done += static_cast<std::size_t>(n);
  }
  if (fcntl(fd->get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
    return fail(std::string("memory file: ") + std::strerror(errno));
  return fd;
}

}  // namespace tessaline::shell
