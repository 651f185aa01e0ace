#pragma once
// A demuxer reading from a file descriptor of our own: the file is opened
// once, checked to be a regular file, and FFmpeg never sees a name it could
// take for a protocol, a device or an option.
#include <memory>
#include <string>

#include "lib/result.hpp"
#include "lib/unique_fd.hpp"
#include "media/av_handles.hpp"

namespace tessaline::media {

// Opens `path` for reading without blocking (a FIFO cannot hold the caller)
// and keeps it only when it is a regular file.
Result<UniqueFd> open_regular_file(const std::string& path);

// A demuxer over `fd`, probed and with its stream information read. The
// demuxer owns the descriptor from then on.
class FileInput {
 public:
  static Result<FileInput> open(UniqueFd fd);
  AVFormatContext* format() const { return format_.get(); }

  FileInput(FileInput&&) noexcept;
  ~FileInput();

 private:
  struct Source;
  struct IoFreer {
    void operator()(AVIOContext* io) const;
  };
  FileInput(std::unique_ptr<Source> source, std::unique_ptr<AVIOContext, IoFreer> io, FormatPtr format);
  // In this order so that the demuxer goes first, then its I/O, then the file.
  std::unique_ptr<Source> source_;
  std::unique_ptr<AVIOContext, IoFreer> io_;
  FormatPtr format_;
};

}  // namespace tessaline::media
