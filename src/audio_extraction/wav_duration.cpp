/*
 * Works out a WAV's length without reading its samples: it checks the 12-byte RIFF header, then
 * hops from chunk header to chunk header until it finds the data chunk. Reads and seeks share one
 * descriptor, whose file position carries the walk.
 */
#include "audio_extraction/wav_duration.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/file_io.hpp"
#include "lib/unique_fd.hpp"

namespace tessaline::media {
namespace {

// 16000 samples a second of 2 bytes each make 32000 bytes a second. The format chunk is skipped
// unread, so the figure holds for that format only.
constexpr std::uint64_t kBytesPerMs = 32;

// Reads exactly `size` bytes; a short read is the end of the file.
Result<void> read_exact(int fd, char* out, std::size_t size, const char* message) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, out + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(message + os_error_text(errno));
    if (n == 0) return fail(std::string(message) + "failed to fill whole buffer");
    got += static_cast<std::size_t>(n);
  }
  return {};
}

std::uint32_t read_le32(const char* p) {
  // Unsigned bytes, since a signed char of 0x80 or more would spread its sign bit over the higher
  // bytes.
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint32_t>(u[0]) | static_cast<std::uint32_t>(u[1]) << 8 |
         static_cast<std::uint32_t>(u[2]) << 16 | static_cast<std::uint32_t>(u[3]) << 24;
}

}  // namespace

Result<std::uint64_t> wav_duration_ms(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail("Failed to stat canonical WAV: " + os_error_text(errno));
  auto opened = open_regular_file(path, FinalLink::Refuse);
  if (!opened) return fail("Failed to open canonical WAV: " + os_error_text(opened.error()));
  const UniqueFd fd = std::move(opened).value();
  // The length of the file opened, not of whatever the name held before.
  if (::fstat(fd.get(), &st) != 0) return fail("Failed to stat canonical WAV: " + os_error_text(errno));
  const auto length = static_cast<std::uint64_t>(st.st_size);

  char header[12];
  TL_CHECK(read_exact(fd.get(), header, sizeof header, "Failed to read RIFF header: "));
  if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) {
    return fail("Not a valid WAV file");
  }
  for (;;) {
    char chunk[8];
    TL_CHECK(read_exact(fd.get(), chunk, sizeof chunk, "Failed to read chunk header: "));
    // Held in 64 bits so that adding the pad byte below cannot wrap at 0xFFFFFFFF.
    const std::uint64_t size = read_le32(chunk + 4);
    if (std::memcmp(chunk, "data", 4) == 0) {
      off_t position = ::lseek(fd.get(), 0, SEEK_CUR);
      if (position < 0) return fail("Failed to read WAV cursor: " + os_error_text(errno));
      const auto q = static_cast<std::uint64_t>(position);
      const std::uint64_t present = q > length ? 0 : length - q;
      // A header claiming 64000 bytes with 3200 present gives 100 ms.
      return std::min(size, present) / kBytesPerMs;
    }
    // Chunk bodies are padded to an even length.
    const auto skip = static_cast<off_t>(size + (size & 1));
    // A seek past the end succeeds; the next header read then fails, which ends the loop for a
    // file with no data chunk.
    if (::lseek(fd.get(), skip, SEEK_CUR) < 0) return fail("Failed to skip WAV chunk: " + os_error_text(errno));
  }
}

}  // namespace tessaline::media
