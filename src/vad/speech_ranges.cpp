/*
 * Opens a range at the first speech window and closes it after enough silence, so windows must
 * arrive in order.
 */
#include "vad/speech_ranges.hpp"

namespace tessaline::vad {

void SpeechRangeTracker::add_window(std::uint64_t window, float probability) {
  const std::uint64_t first = window * kWindowSamples;
  // NaN compares false, so it never counts as speech.
  if (probability >= threshold_) {
    if (!open_start_) open_start_ = first;
    silence_ = 0;
    return;
  }
  if (!open_start_) return;
  const std::uint64_t before = silence_;
  silence_ += kWindowSamples;
  if (silence_ < min_silence_) return;
  // The range ends where the silence began: with a minimum of 4800, the tenth quiet window closes
  // it and 9 * 512 = 4608 is subtracted from that window's start.
  keep_if_long_enough(*open_start_, first - before);
  open_start_.reset();
  silence_ = 0;
}

std::vector<SpeechSegment> SpeechRangeTracker::finish(std::uint64_t total_samples) {
  // Trailing silence too short to close the range stays in it.
  if (open_start_) keep_if_long_enough(*open_start_, total_samples);
  open_start_.reset();
  silence_ = 0;
  return std::move(ranges_);
}

void SpeechRangeTracker::keep_if_long_enough(std::uint64_t start, std::uint64_t end) {
  if (end - start >= min_speech_) ranges_.push_back({start, end});
}

}  // namespace tessaline::vad
