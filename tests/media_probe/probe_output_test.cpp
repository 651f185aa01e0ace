// Reading ffprobe's JSON answers and turning durations into milliseconds.
#include "media_probe/probe_output.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tessaline::media {
namespace {

TEST(ProbeOutput, ReadsTheFirstStreamsLeaf) {
  struct Case {
    const char* json;
    // No value here still means a successful read: a missing or null field isn't an error, unlike
    // the wrong types in the next test.
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {R"({})", std::nullopt},
      {R"({"streams":[]})", std::nullopt},
      {R"({"programs":[],"streams":[{"codec_name":"aac","index":0},{"codec_name":"mp3"}]})", "aac"},
      {R"({"streams":[{"codec_name":null}]})", std::nullopt},
      {R"({"streams":[{"profile":"LC"}]})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto fields = read_probe_output(c.json, "codec_name");
    ASSERT_TRUE(fields.ok()) << fields.error();
    EXPECT_EQ(fields->stream_value, c.expected);
  }
}

TEST(ProbeOutput, RefusesWrongShapes) {
  // In the second case the first stream is fine and the second holds a false. It must still fail,
  // so every stream is type checked although only the first one's value is used.
  const char* cases[] = {
      R"({"streams":[{"codec_name":7}]})",
      R"({"streams":[{"codec_name":"aac"},{"codec_name":false}]})",
      R"({"streams":{"codec_name":"aac"}})",
      R"([])",
      R"(not json)",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    auto fields = read_probe_output(c, "codec_name");
    ASSERT_FALSE(fields.ok());
    EXPECT_EQ(fields.error().rfind("Failed to parse ffprobe output: ", 0), 0u) << fields.error();
  }
  // ffprobe writes durations as JSON strings, so a bare number in the container's part counts as a
  // wrong shape as well.
  auto format_number = read_probe_output(R"({"format":{"duration":3.5}})", "duration", "duration");
  EXPECT_FALSE(format_number.ok());
}

TEST(ProbeOutput, DurationFallsBackToTheContainerAndRounds) {
  struct Case {
    const char* json;
    std::optional<std::uint64_t> ms;  // none: no positive duration
  };
  // Seconds become milliseconds rounded to nearest: 60.0125 gives 60012.5 and then 60013. The
  // positive test comes before rounding, so 0.0004 is accepted although it ends as 0. A stream
  // value that is unreadable, zero or negative gives way to the container's, and 1e300 stops at
  // the largest value instead of overflowing.
  const Case cases[] = {
      {R"({"streams":[{"duration":"60.0125"}],"format":{"duration":"1"}})", 60013},
      {R"({"streams":[{"duration":"0.0005"}]})", 1},
      {R"({"streams":[{"duration":"0.0004"}]})", 0},
      {R"({"streams":[{"duration":"N/A"}],"format":{"duration":"3.500000"}})", 3500},
      {R"({"streams":[{"duration":"0"}],"format":{"duration":"2"}})", 2000},
      {R"({"streams":[{"duration":"-1"}],"format":{"duration":"2"}})", 2000},
      {R"({"streams":[{"duration":"1.5s"}],"format":null})", std::nullopt},
      {R"({"streams":[],"format":{"duration":"7.25"}})", 7250},
      {R"({"format":{"duration":"inf"}})", std::nullopt},
      {R"({"streams":[{"duration":null}]})", std::nullopt},
      {R"({"streams":[{"duration":"1e300"}]})", std::numeric_limits<std::uint64_t>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto fields = read_probe_output(c.json, "duration", "duration");
    // Reading must succeed in all these cases, even for "inf" or "1.5s"; judging the text as a
    // duration is left to the next call.
    ASSERT_TRUE(fields.ok()) << fields.error();
    auto ms = duration_ms_from_probe(*fields);
    if (c.ms) {
      ASSERT_TRUE(ms.ok()) << ms.error();
      EXPECT_EQ(*ms, *c.ms);
    } else {
      ASSERT_FALSE(ms.ok());
      EXPECT_EQ(ms.error(), "ffprobe returned no positive audio duration for source");
    }
  }
}

// A leading plus is allowed, but "+-1" guards against dropping the plus and then reading "-1". The
// accepted values are exact in binary, so plain equality is enough.
TEST(ProbeOutput, DecimalTextMustFillTheWholeText) {
  EXPECT_EQ(parse_decimal("0.500000"), 0.5);
  EXPECT_EQ(parse_decimal("+2"), 2.0);
  EXPECT_EQ(parse_decimal("-0.5"), -0.5);
  EXPECT_FALSE(parse_decimal(" 1").has_value());
  EXPECT_FALSE(parse_decimal("1 ").has_value());
  EXPECT_FALSE(parse_decimal("+-1").has_value());
  EXPECT_FALSE(parse_decimal("").has_value());
}

}  // namespace
}  // namespace tessaline::media
