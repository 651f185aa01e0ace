/*
 * Converts between WAV files and float samples. Reading walks the chunks from the start, keeps the
 * format when it meets it, and returns at the first data chunk, so the format has to come first.
 * Writing builds the whole file in memory and passes it to write_file_atomically. The two
 * directions scale differently: a stored 16384 is read as 0.5 and written back as 16383.
 */
#include "vad/wav_io.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "lib/file_io.hpp"
#include "lib/unique_fd.hpp"

namespace tessaline::vad {
namespace {

std::uint16_t u16_at(const std::uint8_t* b) { return static_cast<std::uint16_t>(b[0] | (b[1] << 8)); }

// The bytes are widened to unsigned before shifting, because a high byte shifted by 24 would not
// fit a signed int.
std::uint32_t u32_at(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

void put_u16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}

void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

struct Format {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t bits = 0;
};

// Reads errno, so it must be called before anything else can change it.
std::string read_error() { return "Failed to read WAV file: " + os_error_text(errno); }

// Reads exactly `size` bytes at `offset` (the caller knows they lie inside the file).
Result<void> read_exact(int fd, std::uint64_t offset, void* into, std::size_t size) {
  auto* out = static_cast<char*>(into);
  while (size > 0) {
    // pread may return fewer bytes than asked for, hence the loop; it takes its own offset and
    // leaves the file position alone.
    ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
    if (n < 0) {
      // A signal interrupted the call before any byte was read, so the same read is tried again.
      if (errno == EINTR) continue;
      return fail(read_error());
    }
    if (n == 0) return fail("Failed to read WAV file: file shrank while being read");
    out += n;
    offset += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

// The header and every chunk header are checked before the sample bytes
// are read, and only the data chunk's bytes that the file holds are read.
Result<std::vector<float>> read_wav_16k_mono(const std::filesystem::path& path) {
  // The WAVs read here are the program's own: a link or FIFO at the name is refused.
  auto opened = open_regular_file(path, FinalLink::Refuse);
  if (!opened) return fail("Failed to read WAV file: " + os_error_text(opened.error()));
  const UniqueFd fd = std::move(opened).value();
  // Asks the open descriptor, not the path, so the size belongs to the file being read.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(read_error());
  const auto file_size = static_cast<std::uint64_t>(st.st_size);
  // 44 bytes is the smallest full header: 12 for RIFF/WAVE, 24 for the fmt chunk and 8 for the
  // data chunk's header.
  if (file_size < 44) return fail("WAV file too small");

  std::uint8_t head[12];
  TL_CHECK(read_exact(fd.get(), 0, head, sizeof head));
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return fail("Not a valid WAV file (missing RIFF/WAVE header)");

  std::optional<Format> format;
  // Held in 64 bits so that adding a 32-bit chunk size can't wrap. It grows by at least 8 per
  // turn, so the walk ends.
  std::uint64_t offset = 12;
  while (true) {
    if (offset + 8 > file_size) return fail(format ? "WAV file missing data chunk" : "WAV file missing fmt chunk");
    std::uint8_t chunk[8];
    TL_CHECK(read_exact(fd.get(), offset, chunk, sizeof chunk));
    const std::uint32_t size = u32_at(chunk + 4);
    const std::uint64_t body = offset + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // A longer fmt chunk is accepted; its first 16 bytes are used and the rest is skipped with
      // the chunk.
      if (size < 16) return fail("Invalid fmt chunk size");
      if (body + 16 > file_size) return fail("WAV file truncated in fmt chunk");
      std::uint8_t fmt[16];
      TL_CHECK(read_exact(fd.get(), body, fmt, sizeof fmt));
      const std::uint16_t code = u16_at(fmt);
      if (code != 1) return fail("Unsupported WAV format: " + std::to_string(code) + " (expected PCM=1)");
      format = Format{u16_at(fmt + 2), u32_at(fmt + 4), u16_at(fmt + 14)};
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!format) return fail("WAV file missing fmt chunk");
      if (format->channels != 1)
        return fail("Expected mono audio, got " + std::to_string(format->channels) + " channels");
      if (format->sample_rate != kSampleRate)
        return fail("Expected 16kHz sample rate, got " + std::to_string(format->sample_rate));
      if (format->bits != 16) return fail("Expected 16-bit samples, got " + std::to_string(format->bits) + "-bit");
      // The header may claim more than the file holds, and a half sample is dropped: a size of
      // 1000 with 601 bytes left gives 300 samples.
      const std::uint64_t count = std::min<std::uint64_t>(size / 2, (file_size - body) / 2);
      std::vector<std::int16_t> raw(static_cast<std::size_t>(count));
      TL_CHECK(read_exact(fd.get(), body, raw.data(), raw.size() * 2));
      std::vector<float> samples;
      samples.reserve(raw.size());
      static_assert(std::endian::native == std::endian::little, "samples are read as host integers");
      // Maps -32768 to exactly -1.0, while 32767 stays just below 1.0.
      for (std::int16_t v : raw) samples.push_back(static_cast<float>(v) * (1.0f / 32768.0f));
      return samples;
    }
    // Chunks are padded to even length, so a body of 5 bytes takes up 6.
    offset = body + size + (size % 2);
  }
}

std::int16_t wav_sample_from_float(float x) {
  // clamp would pass NaN through, and converting it to an integer is undefined.
  if (std::isnan(x)) return 0;
  // 0.5 becomes 16383.5 and is cut to 16383; -1.0 becomes -32767.
  double v = std::clamp(static_cast<double>(x), -1.0, 1.0) * 32767.0;
  v = std::clamp(v, -32768.0, 32767.0);
  return static_cast<std::int16_t>(v);
}

Result<void> write_wav_16k_mono(const std::filesystem::path& path, std::span<const float> samples) {
  // Checked before the narrowing below. At the limit, 36 + 2 * 2147483629 is 4294967294, which
  // still fits 32 bits.
  if (samples.size() > kMaxWavSamples)
    return fail("Failed to write WAV chunk: " + std::to_string(samples.size()) +
                " samples exceed the WAV size limit of " + std::to_string(kMaxWavSamples));
  const auto n = static_cast<std::uint32_t>(samples.size());
  std::string out;
  out.reserve(44 + 2 * static_cast<std::size_t>(n));
  out += "RIFF";
  // The RIFF size leaves out the first 8 bytes of the file, so 36 of the 44 header bytes count.
  put_u32(out, 36 + 2 * n);
  out += "WAVEfmt ";
  put_u32(out, 16);
  put_u16(out, 1);
  put_u16(out, 1);
  put_u32(out, kSampleRate);
  // Bytes per second, at two bytes per sample; the next field is the bytes per sample frame.
  put_u32(out, kSampleRate * 2);
  put_u16(out, 2);
  put_u16(out, 16);
  out += "data";
  put_u32(out, 2 * n);
  // The cast to unsigned keeps the bit pattern, so -1 is stored as ff ff.
  for (float x : samples) put_u16(out, static_cast<std::uint16_t>(wav_sample_from_float(x)));

  // Replaced whole through a temporary file of its own, never written through a link.
  static constexpr AtomicWriteMessages kMessages{
      "Failed to write WAV chunk: ", "Failed to write WAV chunk: ", "Failed to write WAV chunk: "};
  return write_file_atomically(path, out, kMessages);
}

}  // namespace tessaline::vad
