/*
 * Pins the JSON forms of the subtitle types: how tokens and settings are read, how settings become
 * a complete configuration, and how cues are written. Reading gives a result that holds either a
 * value or an error text. Settings take a second step, in which absent values get defaults and a
 * few unusable ones are corrected, so bad types fail in the first step while odd numbers pass it.
 */
#include "subtitle_engine/types.hpp"

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::engine;

namespace {

Result<SegmentationConfigInput> read_config(const char* json) {
  return read_json<SegmentationConfigInput>(Json::parse(json));
}

// Reading as an optional lets the JSON text `null` stand for no settings at all. A failed read is
// recorded as a test failure and then resolved as if nothing were given, so the failed result is
// not dereferenced.
SegmentationConfig resolve(const char* json) {
  auto input = read_json<std::optional<SegmentationConfigInput>>(Json::parse(json));
  EXPECT_TRUE(input.ok()) << json;
  return resolve_segmentation_config(input.ok() ? *input : std::nullopt);
}

}  // namespace

TEST(TimedTokenInput, ReadsObjectsAndSevenValueArrays) {
  // The unknown member `extra` is ignored, and the whole number 1 is accepted for a time held as a
  // double.
  auto full = read_json<TimedTokenInput>(Json::parse(
      R"({"token":"hi","type":"word","start":1,"end":1.5,"speakerId":"S1","confidence":0.9,"rawType":"w","extra":{}})"));
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(full->token, "hi");
  EXPECT_EQ(full->type, "word");
  EXPECT_DOUBLE_EQ(full->start, 1.0);
  EXPECT_DOUBLE_EQ(full->end, 1.5);
  EXPECT_EQ(full->speaker_id, "S1");
  EXPECT_EQ(full->confidence, 0.9);
  EXPECT_EQ(full->raw_type, "w");

  // Any text passes as a type at this stage; "odd" is not refused. The three optional fields stay
  // empty when their keys are absent.
  auto bare = read_json<TimedTokenInput>(Json::parse(R"({"token":"hi","type":"odd","start":0,"end":0})"));
  ASSERT_TRUE(bare.ok());
  EXPECT_FALSE(bare->speaker_id || bare->confidence || bare->raw_type);

  // The array form goes by position and has no keys, so an absent speaker or confidence needs a
  // `null` to hold its place.
  auto positional = read_json<TimedTokenInput>(Json::parse(R"(["hi","word",0.5,1,null,null,"x"])"));
  ASSERT_TRUE(positional.ok()) << positional.error();
  EXPECT_EQ(positional->token, "hi");
  EXPECT_DOUBLE_EQ(positional->end, 1.0);
  EXPECT_FALSE(positional->speaker_id);
  EXPECT_EQ(positional->raw_type, "x");
}

TEST(TimedTokenInput, RefusesMissingNullAndMistypedFields) {
  // Required fields accept neither absence nor `null`, and numbers are not read from text. Arrays
  // of four or eight values fail, so the optional fields cannot be left off the end of the array
  // form.
  const char* bad[] = {
      R"({"token":"hi","start":0,"end":1})",
      R"({"token":"hi","type":"word","start":null,"end":1})",
      R"({"token":"hi","type":"word","start":"0","end":1})",
      R"({"token":5,"type":"word","start":0,"end":1})",
      R"({"token":"hi","type":"word","start":0,"end":1,"speakerId":{}})",
      R"(["hi","word",0,1])",
      R"(["hi","word",0,1,null,null,null,null])",
      R"("hi")",
      R"(3)",
  };
  for (const char* json : bad) EXPECT_FALSE(read_json<TimedTokenInput>(Json::parse(json)).ok()) << json;
  EXPECT_EQ(read_json<TimedTokenInput>(Json::parse(R"({"token":"hi","start":0,"end":1})")).error(),
            "missing field `type`");
}

TEST(SegmentationConfigInput, DecodingRules) {
  struct Row {
    const char* json;
    bool ok;
  };
  // Whole-number settings go by how the number is written: 2.0 and 1e2 are refused although their
  // values are whole. `null` counts as absent. The array form needs all twelve positions.
  // `ignorePauseMs` must still be a number, although its value changes nothing once resolved.
  const Row rows[] = {
      {R"({})", true},
      {R"({"maxLines":2,"extra":1})", true},
      {R"({"maxLines":null})", true},
      {R"({"ignorePauseMs":100000})", true},
      {R"({"softPauseMs":250.5,"sourceLanguage":"th"})", true},
      {R"([null,null,null,null,null,2,null,null,null,null,"en",3])", true},
      {R"({"maxLines":1.5})", false},
      {R"({"maxLines":-1})", false},
      {R"({"maxLines":2.0})", false},
      {R"({"maxCues":1e2})", false},
      {R"({"softPauseMs":"300"})", false},
      {R"({"ignorePauseMs":"x"})", false},
      {R"({"sourceLanguage":7})", false},
      {R"([null,null])", false},
      {R"("defaults")", false},
  };
  for (const auto& row : rows) EXPECT_EQ(read_config(row.json).ok(), row.ok) << row.json;
}

TEST(SegmentationConfig, ResolvesAgainstDefaultsAndFixedValues) {
  // All four inputs must resolve alike, which shows that `ignorePauseMs` has no influence even at
  // a large value.
  for (const char* empty : {"null", "{}", R"({"ignorePauseMs":0})", R"({"ignorePauseMs":100000})"}) {
    SegmentationConfig c = resolve(empty);
    EXPECT_FALSE(c.max_cues);
    EXPECT_FALSE(c.source_language);
    EXPECT_EQ(c.soft_pause_ms, 300.0);
    EXPECT_EQ(c.hard_pause_ms, 800.0);
    EXPECT_EQ(c.target_cue_ms, 3000.0);
    EXPECT_EQ(c.max_cue_ms, 6000.0);
    EXPECT_EQ(c.max_lines, 1u);
    EXPECT_EQ(c.max_chars_per_line, 42u);
    EXPECT_EQ(c.min_duration_ms, 1000.0);
    EXPECT_EQ(c.max_duration_ms, 7000.0);
    EXPECT_EQ(c.max_word_duration_ms, 2000.0);
    EXPECT_EQ(c.short_clause_ms, 1000.0);
    EXPECT_EQ(c.overlap_tolerance_ms, 30.0);
    EXPECT_EQ(c.min_speaker_turn_ms, 300.0);
    EXPECT_EQ(c.max_units_per_cue, 40u);
    EXPECT_EQ(c.cut_window_start, 0.3);
    EXPECT_EQ(c.cut_window_end, 0.7);
    EXPECT_EQ(c.min_tail_chars, 6u);
    EXPECT_EQ(c.min_tail_ms, 1000.0);
    EXPECT_TRUE(c.split_overlong_units);
  }

  // A cue needs at least one line of one character, so zeros are raised to 1 instead of being
  // replaced by the defaults 1 and 42.
  SegmentationConfig zero = resolve(R"({"maxLines":0,"maxCharsPerLine":0})");
  EXPECT_EQ(zero.max_lines, 1u);
  EXPECT_EQ(zero.max_chars_per_line, 1u);

  // The maximum duration is raised to the minimum when it lies below it. Here the default of 7000
  // gives way to 9000, and in the next line a given 400 gives way to 500.
  EXPECT_EQ(resolve(R"({"minDurationMs":9000})").max_duration_ms, 9000.0);
  EXPECT_EQ(resolve(R"({"minDurationMs":500,"maxDurationMs":400})").max_duration_ms, 500.0);
  // A negative cap becomes 0 and does not return to the default 2000.
  EXPECT_EQ(resolve(R"({"maxWordDurationMs":-5})").max_word_duration_ms, 0.0);

  // Everything else is taken as given, unvalidated.
  SegmentationConfig given = resolve(
      R"({"softPauseMs":900,"hardPauseMs":-1,"targetCueMs":9000,"maxCueMs":10,"maxLines":3,"maxCharsPerLine":1000,
          "sourceLanguage":"","maxCues":0})");
  // Contradictions are kept: the soft pause ends up above the hard one, and the target length
  // above the maximum.
  EXPECT_EQ(given.soft_pause_ms, 900.0);
  EXPECT_EQ(given.hard_pause_ms, -1.0);
  EXPECT_EQ(given.target_cue_ms, 9000.0);
  EXPECT_EQ(given.max_cue_ms, 10.0);
  EXPECT_EQ(given.max_lines, 3u);
  EXPECT_EQ(given.max_chars_per_line, 1000u);
  EXPECT_EQ(given.source_language, "");
  // A given 0 is stored as a value and stays distinct from an absent setting.
  EXPECT_EQ(given.max_cues, 0u);
}

TEST(LanguagePrefix, ComparesTheFirstTwoBytesExactly) {
  struct Row {
    std::optional<std::string> language;
    bool thai;
  };
  // The comparison is on bytes, not on language tags, so "thai" matches while "TH" does not. A
  // text shorter than the prefix, or no language, gives false.
  const Row rows[] = {{"th", true}, {"th-TH", true}, {"thai", true},        {"TH", false},
                      {"t", false}, {"", false},     {std::nullopt, false}, {"en", false}};
  for (const auto& row : rows)
    EXPECT_EQ(language_has_prefix(row.language, "th"), row.thai) << row.language.value_or("<none>");
}

TEST(SubtitleCue, WritesKeysInOrderAndOmitsAnAbsentSpeaker) {
  // The two indexes differ so that swapping them would show in the output.
  SubtitleCue cue{{"Hello", "world"}, 0.5, 1.25, 2, 3, "6f1c5a9e-0000-4000-8000-000000000000", std::nullopt};
  // The written text is compared because it also fixes the key order. The absent speaker leaves no
  // key behind, not even a `null`.
  EXPECT_EQ(subtitle_cue_to_json(cue).dump(),
            R"({"lines":["Hello","world"],"startTime":0.5,"endTime":1.25,"sentenceIndex":2,"clauseGroupIndex":3,)"
            R"("clauseGroupId":"6f1c5a9e-0000-4000-8000-000000000000"})");
  cue.speaker_id = "S1";
  Json with_speaker = subtitle_cues_to_json({cue});
  ASSERT_EQ(with_speaker.size(), 1u);
  // `back()` gives the value written last, so the speaker must come after the six other keys.
  EXPECT_EQ(with_speaker[0].back(), "S1");
  EXPECT_EQ(std::prev(with_speaker[0].end()).key(), "speakerId");
}
