#pragma once
// A demuxer reading from a file descriptor of our own: the file is opened
// once and checked to be a regular file, and FFmpeg never sees its name.
#include <memory>
#include <string>

#include "lib/result.hpp"
#include "lib/unique_fd.hpp"
#include "media/custom_input.hpp"

namespace tessaline::media {

// Opens `path` for reading without blocking (a FIFO cannot hold the caller)
// and keeps it only when it is a regular file.
Result<UniqueFd> open_regular_file(const std::string& path);

// A demuxer over `fd`, probed and with its stream information read. The
// demuxer owns the descriptor from then on.
class FileInput {
 public:
  static Result<FileInput> open(UniqueFd fd);
  AVFormatContext* format() const { return input_.format.get(); }

  FileInput(FileInput&&) noexcept;
  ~FileInput();

 private:
  struct Source;
  FileInput(std::unique_ptr<Source> source, CustomInput input);
  // In this order so that the demuxer and its I/O go before the file.
  std::unique_ptr<Source> source_;
  CustomInput input_;
};

}  // namespace tessaline::media
