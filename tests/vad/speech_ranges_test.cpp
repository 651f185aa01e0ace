/*
 * Feeds made-up window probabilities to the range tracker and compares the sample ranges it
 * returns, with no model involved. Windows go in by ascending index through add_window, then
 * finish is called once with the total sample count. Range ends are exclusive sample positions, so
 * window 10 starts at 5120 and window 19 ends at 10240.
 */
#include "vad/speech_ranges.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace tessaline::vad {
namespace {

// Windows listed in `speech` get probability 0.9, the others 0.1.
std::vector<SpeechSegment> decide(std::uint64_t total_samples, const std::set<std::uint64_t>& speech) {
  // Minimum speech is 1600 samples: three windows (1536) fall short and four (2048) pass. Minimum
  // silence is 4800: nine windows (4608) do not split a range, ten (5120) do.
  SpeechRangeTracker tracker(0.3f, 1600, 4800);
  // The division drops a partial last window, but finish still gets the full length. With 10000
  // samples, 19 windows are scored and the last 272 samples are known to finish alone.
  for (std::uint64_t w = 0; w < total_samples / kWindowSamples; ++w)
    tracker.add_window(w, speech.count(w) ? 0.9f : 0.1f);
  return tracker.finish(total_samples);
}

// Both ends are included, so windows(10, 19) holds ten windows.
std::set<std::uint64_t> windows(std::uint64_t first, std::uint64_t last) {
  std::set<std::uint64_t> out;
  for (std::uint64_t w = first; w <= last; ++w) out.insert(w);
  return out;
}

TEST(SpeechRanges, WindowCases) {
  struct Case {
    const char* name;
    std::uint64_t total;
    std::set<std::uint64_t> speech;
    std::vector<SpeechSegment> expected;
  };
  // Windows 20 to 28 are silent here; in gap10 below, window 29 is silent too.
  auto gap9 = windows(10, 19);
  for (auto w : windows(29, 35)) gap9.insert(w);
  auto gap10 = windows(10, 19);
  for (auto w : windows(30, 35)) gap10.insert(w);
  const Case cases[] = {
      {"fewer than one window", 511, {}, {}},
      {"silence only", 51200, {}, {}},
      {"windows 10-19 then silence", 51200, windows(10, 19), {{5120, 10240}}},
      {"nine silent windows keep the range open", 51200, gap9, {{5120, 18432}}},
      {"ten silent windows close it", 51200, gap10, {{5120, 10240}, {15360, 18432}}},
      {"three windows are too short", 51200, windows(10, 12), {}},
      {"four windows are kept", 51200, windows(10, 13), {{5120, 7168}}},
      {"speech to the end takes the tail", 10000, windows(10, 18), {{5120, 10000}}},
  };
  for (const auto& c : cases) EXPECT_EQ(decide(c.total, c.speech), c.expected) << c.name;
}

TEST(SpeechRanges, ThresholdEqualityCountsAndNanDoesNot) {
  SpeechRangeTracker tracker(0.3f, 0, 4800);
  for (std::uint64_t w = 0; w < 4; ++w) tracker.add_window(w, 0.3f);
  // Ten NaN windows must act as enough silence to close the range at 4 * 512 = 2048.
  for (std::uint64_t w = 4; w < 14; ++w) tracker.add_window(w, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(tracker.finish(14 * 512), (std::vector<SpeechSegment>{{0, 2048}}));

  SpeechRangeTracker below(0.3f, 0, 4800);
  // The largest float below the threshold. With a minimum speech of 0, a wrongly counted window
  // would not be hidden by the length rule.
  below.add_window(0, std::nextafter(0.3f, 0.0f));
  EXPECT_TRUE(below.finish(512).empty());
}

TEST(SpeechRanges, AnOpenRangeEndingInSilenceClosesAtTheEnd) {
  // Speech then five silent windows (fewer than the minimum silence): the range runs to n.
  auto ranges = decide(20 * 512 + 100, windows(10, 14));
  EXPECT_EQ(ranges, (std::vector<SpeechSegment>{{5120, 20 * 512 + 100}}));
}

}  // namespace
}  // namespace tessaline::vad
