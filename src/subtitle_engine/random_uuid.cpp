#include "subtitle_engine/random_uuid.hpp"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <random>

namespace tessaline::engine {

namespace {

void fill_random(std::uint8_t* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = getrandom(out + got, size - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      // Kernel without getrandom: std::random_device reads the same source.
      std::random_device device;
      for (std::size_t i = got; i < size; ++i) out[i] = static_cast<std::uint8_t>(device());
      return;
    }
  }
}

// Bytes from the OS drawn a page at a time: one system call serves 256 ids,
// which matters when a transcript has thousands of clause groups.
class RandomBytes {
 public:
  void take(std::array<std::uint8_t, 16>& out) {
    if (used_ + out.size() > buffer_.size()) {
      fill_random(buffer_.data(), buffer_.size());
      used_ = 0;
    }
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(used_), out.size(), out.begin());
    std::fill_n(buffer_.begin() + static_cast<std::ptrdiff_t>(used_), out.size(), std::uint8_t{0});
    used_ += out.size();
  }

 private:
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t used_ = 4096;
};

}  // namespace

std::string random_uuid_v4() {
  std::array<std::uint8_t, 16> bytes{};
  thread_local RandomBytes source;
  source.take(bytes);
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0x0F]);
  }
  return out;
}

}  // namespace tessaline::engine
