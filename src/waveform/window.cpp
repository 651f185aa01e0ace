/*
 * Turns a time window into a range of bucket bytes and reads that range from the file. The header
 * gives the bucket length and count, while the file's size limits what can really be read. Windows
 * that miss the data give empty bytes, not an error.
 */
#include "waveform/window.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "lib/file_io.hpp"
#include "lib/unique_fd.hpp"
#include "waveform/waveform_file.hpp"

namespace tessaline::waveform {
namespace {

// Converting NaN, a negative or a too large double to an integer is undefined, so these are
// settled first as 0 or the maximum.
std::uint32_t bucket_index(double value) {
  if (std::isnan(value) || value <= 0.0) return 0;
  if (value >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

Result<Bytes> read_waveform_window(const std::filesystem::path& waveform, double start_sec, double end_sec) {
  auto opened = open_regular_file(waveform, FinalLink::Refuse);
  if (!opened) {
    const std::error_code& error = opened.error();
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) return Bytes{};
    return fail("Failed to open waveform file: " + os_error_text(error));
  }
  const UniqueFd fd = std::move(opened).value();
  TL_TRY(WaveformHeader header, read_waveform_header(fd.get()));

  struct stat now {};
  if (::fstat(fd.get(), &now) != 0) return fail("Failed to get file metadata: " + os_error_text(errno));
  // The comparison guards the unsigned subtraction against wrapping on a file no longer than its
  // header.
  const std::uint64_t held =
      static_cast<std::uint64_t>(now.st_size) > kHeaderSize ? static_cast<std::uint64_t>(now.st_size) - kHeaderSize : 0;
  // A header count of zero falls back to the levels present, though reuse refuses such a file.
  const std::uint64_t readable = header.bucket_count != 0 ? header.bucket_count : held;
  if (readable == 0) return Bytes{};

  const double bucket_sec = static_cast<double>(header.bucket_ms) / 1000.0;
  // Start rounds down and end up, so partly touched buckets are included. With 50 ms buckets, 0.12
  // to 0.26 s gives 2.4 and 5.2, hence buckets 2 to 5.
  const std::uint64_t first = bucket_index(std::floor(start_sec / bucket_sec));
  std::uint64_t end = bucket_index(std::ceil(end_sec / bucket_sec));
  end = std::min(end, readable);
  if (end <= first) return Bytes{};
  // A header may vouch for more buckets than the file holds: size the buffer
  // by the file, and by the window bound whatever either says.
  const std::uint64_t wanted = std::min({end - first, held > first ? held - first : 0, kMaxWindowBytes});
  if (wanted == 0) return Bytes{};
  if (::lseek(fd.get(), static_cast<off_t>(kHeaderSize + first), SEEK_SET) < 0)
    return fail("Failed to seek waveform: " + os_error_text(errno));
  Bytes bytes(static_cast<std::size_t>(wanted));
  ssize_t n;
  do {
    n = ::read(fd.get(), bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return fail("Failed to read waveform data: " + os_error_text(errno));
  // A short read drops the unfilled tail, so no zero bytes pass for silence.
  bytes.resize(static_cast<std::size_t>(n));
  return bytes;
}

}  // namespace tessaline::waveform
