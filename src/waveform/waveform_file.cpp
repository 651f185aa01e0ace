/*
 * Reads and writes the fixed header of a waveform file and computes the level bytes that follow
 * it. Numbers are stored byte by byte, lowest first, so the layout depends on neither the
 * machine's byte order nor struct padding. Reading checks only the magic; version and counts are
 * left to the callers.
 */
#include "waveform/waveform_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "lib/file_io.hpp"

namespace tessaline::waveform {
namespace {

// The lowest byte goes first: 0x0102 as 16 bits is stored as 02 01.
template <class T>
void put_le(std::uint8_t* at, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The inner cast widens the byte to T before the shift; without it a shift of 32 or more would
// overrun int.
template <class T>
T get_le(const std::uint8_t* at) {
  T value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(at[i]) << (8 * i));
  return value;
}

}  // namespace

Result<void> write_waveform_header(int fd, std::uint64_t duration_ms, std::uint32_t sample_rate,
                                   std::uint16_t bucket_ms, std::uint32_t bucket_count) {
  // Bytes 5 to 7 stay zero. The fields start at 8, 16, 20 and 22, and the last ends at 26, the
  // header size.
  std::uint8_t h[kHeaderSize] = {'T', 'L', 'W', 'V', kVersion, 0, 0, 0};
  put_le(h + 8, duration_ms);
  put_le(h + 16, sample_rate);
  put_le(h + 20, bucket_ms);
  put_le(h + 22, bucket_count);
  std::size_t done = 0;
  // write may take fewer bytes than asked, so the rest is sent until all are out.
  while (done < kHeaderSize) {
    ssize_t n = ::write(fd, h + done, kHeaderSize - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("Failed to write header: " + os_error_text(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result<WaveformHeader> read_waveform_header(int fd) {
  std::uint8_t h[kHeaderSize];
  std::size_t done = 0;
  while (done < kHeaderSize) {
    ssize_t n = ::read(fd, h + done, kHeaderSize - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("Failed to read header: " + os_error_text(errno));
    }
    // End of file before 26 bytes is an error, so a truncated header is never parsed.
    if (n == 0) return fail("Failed to read header: failed to fill whole buffer");
    done += static_cast<std::size_t>(n);
  }
  if (std::memcmp(h, "TLWV", 4) != 0) return fail("Invalid waveform file magic");
  WaveformHeader header;
  header.version = h[4];
  header.duration_ms = get_le<std::uint64_t>(h + 8);
  header.sample_rate = get_le<std::uint32_t>(h + 16);
  header.bucket_ms = get_le<std::uint16_t>(h + 20);
  header.bucket_count = get_le<std::uint32_t>(h + 22);
  return header;
}

// An RMS of 0.125 gives 127.5, stored as 127; from 0.25 upwards the level is 255.
std::uint8_t bucket_level(std::span<const float> samples) {
  double sum = 0.0;
  for (float s : samples) sum += static_cast<double>(s) * static_cast<double>(s);
  const auto rms = static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
  float level = rms * 4.0f;
  level *= 255.0f;
  // Written as a negation so that NaN, which an empty span yields through 0/0, also ends as 0.
  // Both bounds come before the cast, which is undefined for values outside a byte.
  if (!(level > 0.0f)) return 0;
  if (level > 255.0f) return 255;
  return static_cast<std::uint8_t>(level);
}

}  // namespace tessaline::waveform
