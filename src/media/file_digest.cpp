#include "media/file_digest.hpp"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "lib/file_io.hpp"
#include "lib/unique_fd.hpp"

namespace tessaline::media {
namespace {

constexpr std::size_t kBufferSize = 65536;

struct DigestContextFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

}  // namespace

Result<std::string> hash_file_sha256(const std::filesystem::path& path) {
  // Callers pass a canonical path or a file of the program's own: a name
  // swapped since for a link, a FIFO or a device is refused, not followed.
  auto opened = open_regular_file(path, FinalLink::Refuse);
  if (!opened) return fail("Failed to open file for hashing: " + os_error_text(opened.error()));
  const UniqueFd fd = std::move(opened).value();
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
    return fail("Failed to read file for hashing: " + os_error_text(ENOMEM));
  }
  std::vector<unsigned char> buffer(kBufferSize);
  for (;;) {
    // An interrupted read is a failure too: no retry.
    ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0) return fail("Failed to read file for hashing: " + os_error_text(errno));
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0xF]);
  }
  return hex;
}

}  // namespace tessaline::media
