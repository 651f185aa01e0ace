/*
 * Lets libavformat demux from a descriptor through read and seek callbacks. FileInput::open
 * rewinds the descriptor, moves it into a Source and gives that Source's address to the custom
 * input as the callbacks' opaque pointer. Both callbacks share the descriptor's own file position,
 * so nothing else may move it while the demuxer is in use.
 */
#include "media/file_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/file_io.hpp"

namespace tessaline::media {

struct FileInput::Source {
  UniqueFd fd;

  static int read(void* opaque, std::uint8_t* buffer, int size) {
    auto* self = static_cast<Source*>(opaque);
    for (;;) {
      ssize_t n = ::read(self->fd.get(), buffer, static_cast<std::size_t>(size));
      if (n > 0) return static_cast<int>(n);
      // FFmpeg's I/O layer takes the end of input only as AVERROR_EOF; a plain 0 would not tell it
      // to stop.
      if (n == 0) return AVERROR_EOF;
      if (errno != EINTR) return AVERROR(errno);
    }
  }

  static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<Source*>(opaque);
    // A size query, not a move: the position stays where it is.
    if (whence == AVSEEK_SIZE) {
      struct stat st {};
      return ::fstat(self->fd.get(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is FFmpeg's own flag bit, which lseek would reject as part of whence.
    off_t at = ::lseek(self->fd.get(), static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
  }
};

FileInput::FileInput(std::unique_ptr<Source> source, CustomInput input)
    : source_(std::move(source)), input_(std::move(input)) {}
FileInput::FileInput(FileInput&&) noexcept = default;
FileInput::~FileInput() = default;

Result<UniqueFd> open_regular_file(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return fail(os_error_text(errno));
  struct stat st {};
  // The type is checked on the open descriptor, so the file checked is the file later read.
  if (::fstat(fd.get(), &st) != 0) return fail(os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return fail(os_error_text(not_a_regular_file()));
  return fd;
}

Result<FileInput> FileInput::open(UniqueFd fd) {
  // A descriptor that was just written (a memory file) is read from its start.
  if (::lseek(fd.get(), 0, SEEK_SET) < 0) return fail(os_error_text(errno));
  // On the heap, so the address given to the callbacks stays good when the FileInput is moved.
  auto source = std::make_unique<Source>(Source{std::move(fd)});
  TL_TRY(CustomInput input, open_custom_input(source.get(), &Source::read, &Source::seek));
  const int rc = avformat_find_stream_info(input.format.get(), nullptr);
  if (rc < 0) return fail(av_error_text(rc));
  return FileInput(std::move(source), std::move(input));
}

}  // namespace tessaline::media
