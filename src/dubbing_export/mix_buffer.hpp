#pragma once
// The dub mix being summed: interleaved stereo float samples at 44,100 Hz in
// a temporary raw file mapped into memory, so an hour-long mix is held by the
// page cache rather than the heap.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "lib/result.hpp"
#include "lib/unique_fd.hpp"

namespace tessaline::dubbing_export {

class MixBuffer {
 public:
  static Result<std::unique_ptr<MixBuffer>> create(const std::filesystem::path& folder);
  MixBuffer(const MixBuffer&) = delete;
  MixBuffer& operator=(const MixBuffer&) = delete;
  ~MixBuffer();

  // Adds interleaved stereo frames starting at frame `at`; grows as needed.
  Result<void> add(std::uint64_t at, std::span<const float> frames);
  // Writes the mapped samples out and cuts the file to the frames used.
  Result<void> finish();

  std::uint64_t frames() const { return frames_; }
  const std::filesystem::path& path() const { return path_; }
  // The summed samples (for tests and the benchmark).
  std::span<const float> samples() const;

 private:
  MixBuffer(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  Result<void> reserve(std::uint64_t frames);

  std::filesystem::path path_;
  UniqueFd fd_;
  float* map_ = nullptr;
  std::uint64_t capacity_ = 0;  // frames mapped
  std::uint64_t frames_ = 0;    // frames in use
};

}  // namespace tessaline::dubbing_export
