#pragma once
// Turns per-window speech probabilities into speech ranges.
#include <cstdint>
#include <optional>
#include <vector>

namespace tessaline::vad {

inline constexpr std::uint64_t kWindowSamples = 512;
inline constexpr std::uint64_t kContextSamples = 64;

// One speech range in 16 kHz sample indices, [start, end).
struct SpeechSegment {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const SpeechSegment&) const = default;
};

class SpeechRangeTracker {
 public:
  SpeechRangeTracker(float threshold, std::uint64_t min_speech_samples, std::uint64_t min_silence_samples)
      : threshold_(threshold), min_speech_(min_speech_samples), min_silence_(min_silence_samples) {}

  // The decision for window `window` (its first sample is 512 * window).
  void add_window(std::uint64_t window, float probability);
  // Closes an open range at `total_samples` and gives the ranges.
  std::vector<SpeechSegment> finish(std::uint64_t total_samples);

 private:
  void keep_if_long_enough(std::uint64_t start, std::uint64_t end);

  float threshold_;
  std::uint64_t min_speech_;
  std::uint64_t min_silence_;
  std::optional<std::uint64_t> open_start_;
  std::uint64_t silence_ = 0;
  std::vector<SpeechSegment> ranges_;
};

}  // namespace tessaline::vad
