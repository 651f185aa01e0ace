/*
 * Checks how audio is cut down to its speech: close ranges are merged, widened and merged again,
 * then copied one after another with silence between. Ranges count samples, 16 to the millisecond,
 * while the segment records hold milliseconds.
 */
#include "vad/collapse.hpp"

#include <gtest/gtest.h>

namespace tessaline::vad {
namespace {

// 16016 samples are exactly 1001 ms, yet 1000 is expected: as a double, 1.001 seconds times 1000
// falls just short and is cut off. Dividing by 16 in integers would give 1001.
TEST(Collapse, MillisecondsAreConvertedInDoublePrecision) {
  EXPECT_EQ(samples_to_ms(16016), 1000u);
  EXPECT_EQ(samples_to_ms(32032), 2001u);
  EXPECT_EQ(samples_to_ms(1000000), 62500u);
}

TEST(Collapse, MergeAndPadRules) {
  EXPECT_TRUE(merge_close_segments({}).empty());
  // A gap of 47999 samples is closed, while the gap of 48000 below stays. Widening then adds 8000
  // samples on both sides, stopping at 0 and at the audio's length.
  EXPECT_EQ(merge_close_segments({{0, 1000}, {48999, 50000}}), (std::vector<SampleRange>{{0, 50000}}));
  EXPECT_EQ(merge_close_segments({{0, 1000}, {49000, 50000}}), (std::vector<SampleRange>{{0, 1000}, {49000, 50000}}));
  EXPECT_EQ(pad_and_merge_segments({{0, 1000}, {49000, 50000}}, 100000),
            (std::vector<SampleRange>{{0, 9000}, {41000, 58000}}));
  EXPECT_EQ(pad_and_merge_segments({{3072, 4000}, {90000, 98000}}, 100000),
            (std::vector<SampleRange>{{0, 12000}, {82000, 100000}}));
  // Ranges that only touch after widening are merged.
  EXPECT_EQ(pad_and_merge_segments({{10000, 20000}, {36000, 40000}}, 100000),
            (std::vector<SampleRange>{{2000, 48000}}));
}

TEST(Collapse, CopiesKeptRangesWithPausesBetween) {
  std::vector<float> samples(1000000);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 1000) / 1000.0f;

  // Widened, the range is 92000 to 128000: 36000 samples, or 2250 ms, starting at 5750 ms.
  auto kept = pad_and_merge_segments(merge_close_segments({{100000, 120000}}), samples.size());
  auto one = collapse_audio(samples, kept, kPauseSamples);
  EXPECT_EQ(one.samples.size(), 36000u);
  EXPECT_EQ(one.segments, (std::vector<CollapseSegment>{{5750, 0, 2250}}));

  // The second range widens to 26000 samples. With the pause, 36000 + 6400 + 26000 gives 68400,
  // and the second piece starts at 42400, or 2650 ms.
  kept = pad_and_merge_segments(merge_close_segments({{100000, 120000}, {300000, 310000}}), samples.size());
  auto two = collapse_audio(samples, kept, kPauseSamples);
  ASSERT_EQ(two.samples.size(), 68400u);
  EXPECT_EQ(two.segments, (std::vector<CollapseSegment>{{5750, 0, 2250}, {18250, 2650, 1625}}));
  EXPECT_EQ(samples_to_ms(two.samples.size()), 4275u);
  EXPECT_EQ(two.samples[0], samples[92000]);
  EXPECT_EQ(two.samples[35999], samples[127999]);
  for (std::size_t i = 36000; i < 42400; ++i) ASSERT_EQ(two.samples[i], 0.0f);
  EXPECT_EQ(two.samples[42400], samples[292000]);

  auto odd = collapse_audio(samples, {{16016, 32032}}, kPauseSamples);
  EXPECT_EQ(odd.segments.front().orig_start_ms, 1000u);
  EXPECT_EQ(odd.segments.front().to_json().dump(), R"({"origStartMs":1000,"collapsedStartMs":0,"durationMs":1000})");
}

}  // namespace
}  // namespace tessaline::vad
