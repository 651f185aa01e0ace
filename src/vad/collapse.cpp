/*
 * Cuts a recording down to its speech. Detected ranges pass through merge_close_segments, then
 * pad_and_merge_segments, then collapse_audio, which copies the samples and records where each
 * piece came from. The first two steps look back at just the latest range, so ranges must arrive
 * sorted by start.
 */
#include "vad/collapse.hpp"

#include <algorithm>
#include <limits>

namespace tessaline::vad {

// 100 samples are 6.25 ms and give 6.
std::uint64_t samples_to_ms(std::uint64_t samples) {
  const double ms = static_cast<double>(samples) / 16000.0 * 1000.0;
  if (ms >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(ms);
}

Json CollapseSegment::to_json() const {
  Json j = Json::object();
  j["origStartMs"] = orig_start_ms;
  j["collapsedStartMs"] = collapsed_start_ms;
  j["durationMs"] = duration_ms;
  return j;
}

std::vector<SampleRange> merge_close_segments(const std::vector<SpeechSegment>& speech) {
  std::vector<SampleRange> out;
  if (speech.empty()) return out;
  SampleRange current{speech.front().start, speech.front().end};
  for (std::size_t i = 1; i < speech.size(); ++i) {
    const auto& next = speech[i];
    // Overlapping ranges count as gap 0, since the unsigned subtraction would wrap. After an end
    // at 16000, a start at 63999 is joined and one at 64000 begins a new range.
    const std::uint64_t gap = next.start > current.end ? next.start - current.end : 0;
    if (gap >= kMergeGapSamples) {
      out.push_back(current);
      current = {next.start, next.end};
    } else {
      current.end = std::max(current.end, next.end);
    }
  }
  out.push_back(current);
  return out;
}

std::vector<SampleRange> pad_and_merge_segments(const std::vector<SampleRange>& ranges, std::uint64_t total_samples) {
  std::vector<SampleRange> out;
  for (const auto& r : ranges) {
    // The margin is cut off at both ends of the recording: a start at 5000 becomes 0.
    SampleRange wide{r.start > kMarginSamples ? r.start - kMarginSamples : 0,
                     std::min(r.end + kMarginSamples, total_samples)};
    // Ranges that touch are joined too. Output of merge_close_segments is at least 48000 samples
    // apart, so it stays 32000 apart after padding.
    if (!out.empty() && wide.start <= out.back().end)
      out.back().end = std::max(out.back().end, wide.end);
    else
      out.push_back(wide);
  }
  return out;
}

// Ranges must lie inside the samples; the copy does no bounds check.
CollapsedCopy collapse_audio(std::span<const float> samples, const std::vector<SampleRange>& ranges,
                             std::uint64_t pause_samples) {
  CollapsedCopy copy;
  copy.segments.reserve(ranges.size());
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const auto& r = ranges[i];
    if (i > 0) copy.samples.insert(copy.samples.end(), pause_samples, 0.0f);
    // Taken after the pause is added, so the map points at speech: a first piece of 16000 samples
    // and a pause of 6400 put the second at 22400, or 1400 ms.
    const std::uint64_t at = copy.samples.size();
    copy.samples.insert(copy.samples.end(), samples.begin() + static_cast<std::ptrdiff_t>(r.start),
                        samples.begin() + static_cast<std::ptrdiff_t>(r.end));
    copy.segments.push_back({samples_to_ms(r.start), samples_to_ms(at), samples_to_ms(r.end - r.start)});
  }
  return copy;
}

}  // namespace tessaline::vad
