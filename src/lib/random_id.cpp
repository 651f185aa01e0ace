/*
 * Produces random bytes, hex strings and version 4 UUIDs from the kernel's random source. Requests
 * are served from a 4096-byte pool, which spares a system call for each small one. Every thread
 * has its own pool, so no lock is needed.
 */
#include "lib/random_id.hpp"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <random>

namespace tessaline {
namespace {

void fill_from_kernel(std::uint8_t* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    // The call may return fewer bytes than asked or be interrupted by a signal; the loop then goes
    // on from what it has.
    ssize_t n = ::getrandom(out + got, size - got, 0);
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

class RandomPool {
 public:
  void take(std::span<std::uint8_t> out) {
    while (!out.empty()) {
      if (used_ == buffer_.size()) {
        fill_from_kernel(buffer_.data(), buffer_.size());
        used_ = 0;
      }
      // A request may span a refill: with 4090 bytes used, 16 bytes are taken as 6 and then 10.
      const std::size_t n = std::min(out.size(), buffer_.size() - used_);
      auto from = buffer_.begin() + static_cast<std::ptrdiff_t>(used_);
      std::copy_n(from, n, out.begin());
      std::fill_n(from, n, std::uint8_t{0});  // what was handed out does not stay behind
      used_ += n;
      out = out.subspan(n);
    }
  }

 private:
  std::array<std::uint8_t, 4096> buffer_{};
  // Starts as fully used, so the first take fills the buffer before handing anything out.
  std::size_t used_ = 4096;
};

constexpr char kHex[] = "0123456789abcdef";

void append_hex(std::string& out, std::uint8_t byte) {
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 0x0F]);
}

}  // namespace

void random_bytes(std::span<std::uint8_t> out) {
  thread_local RandomPool pool;
  pool.take(out);
}

std::string random_hex(std::size_t byte_count) {
  std::string out;
  out.reserve(byte_count * 2);
  std::array<std::uint8_t, 64> chunk{};
  while (byte_count > 0) {
    const std::size_t n = std::min(byte_count, chunk.size());
    random_bytes(std::span(chunk.data(), n));
    for (std::size_t i = 0; i < n; ++i) append_hex(out, chunk[i]);
    byte_count -= n;
  }
  return out;
}

std::string random_uuid_v4() {
  std::array<std::uint8_t, 16> bytes{};
  random_bytes(bytes);
  // The high four bits become the version, 4, and the top two bits of byte 8 become the variant,
  // binary 10: 0xFF turns into 0x4F here and 0xBF there.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before these bytes give groups of 8-4-4-4-12 digits, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    append_hex(out, bytes[i]);
  }
  return out;
}

}  // namespace tessaline
