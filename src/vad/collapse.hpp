#pragma once
// A shorter copy of a recording: speech with a margin, joined by fixed pauses,
// and the map from each kept piece back to the recording.
#include <cstdint>
#include <span>
#include <vector>

#include "lib/json.hpp"
#include "vad/speech_ranges.hpp"

namespace tessaline::vad {

inline constexpr float kCollapseThreshold = 0.3f;
inline constexpr std::uint64_t kMinSpeechSamples = 1600;
inline constexpr std::uint64_t kMinSilenceSamples = 4800;
inline constexpr std::uint64_t kMergeGapSamples = 48000;
inline constexpr std::uint64_t kMarginSamples = 8000;
inline constexpr std::uint64_t kPauseSamples = 6400;

// A kept range of input samples, [start, end): the same shape as a detected one.
using SampleRange = SpeechSegment;

struct CollapseSegment {
  std::uint64_t orig_start_ms = 0;
  std::uint64_t collapsed_start_ms = 0;
  std::uint64_t duration_ms = 0;
  bool operator==(const CollapseSegment&) const = default;
  Json to_json() const;
};

struct CollapsedCopy {
  std::vector<float> samples;
  std::vector<CollapseSegment> segments;
};

// Sample count at 16 kHz to milliseconds: / 16000.0, * 1000.0, truncated.
std::uint64_t samples_to_ms(std::uint64_t samples);

std::vector<SampleRange> merge_close_segments(const std::vector<SpeechSegment>& speech);
std::vector<SampleRange> pad_and_merge_segments(const std::vector<SampleRange>& ranges, std::uint64_t total_samples);
CollapsedCopy collapse_audio(std::span<const float> samples, const std::vector<SampleRange>& ranges,
                             std::uint64_t pause_samples);

}  // namespace tessaline::vad
