/*
 * Checks the two passes that polish finished cues: smooth_cues, which joins short neighbours, and
 * adjust_cue_timing, which moves start and end times. Hand-made cues go in, and the results are
 * reduced to joined texts or start and end pairs, then compared with tables of expected values.
 * The merge tests wrap cues as EngineCue with unit indexes, while the timing tests pass plain
 * SubtitleCue lists. One merge test builds its cues from lexical units instead, so that merged
 * text can be held against the text of the same units built as one cue.
 */
#include "subtitle_engine/cue_smoothing.hpp"

#include <gtest/gtest.h>

#include "subtitle_engine/engine_test_support.hpp"

using namespace tessaline::engine;

namespace {

// Cues share the clause group "g" and have no speaker unless a case says otherwise, so a case that
// expects no merge names the one thing that differs.
SubtitleCue cue(std::string text, double start, double end, std::optional<std::string> speaker = std::nullopt,
                std::string group = "g") {
  SubtitleCue c;
  c.lines = {std::move(text)};
  c.start_time = start;
  c.end_time = end;
  c.speaker_id = std::move(speaker);
  c.clause_group_id = std::move(group);
  return c;
}

// Cue i claims exactly unit i as both its first and last unit, so the unit range after a merge
// shows which inputs went into it.
std::vector<EngineCue> engine_cues(std::vector<SubtitleCue> cues) {
  std::vector<EngineCue> out;
  for (std::size_t i = 0; i < cues.size(); ++i)
    out.push_back(EngineCue{cues[i], static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i)});
  return out;
}

// Lines are joined with "|", so a cue that kept two lines cannot pass for one whose texts were
// merged with a space.
std::vector<std::string> texts(const std::vector<EngineCue>& cues) {
  std::vector<std::string> out;
  for (const auto& c : cues) {
    std::string joined;
    for (const auto& line : c.cue.lines) joined += std::string(joined.empty() ? "" : "|") + std::string(line);
    out.push_back(joined);
  }
  return out;
}

// The names give the exact lengths, which the cases add up: 10 + 1 + 20 = 31 fits a line of 42, 10
// + 1 + 35 = 46 does not.
const std::string k10 = "ten chars.";
const std::string k20 = "twenty characters ok";
const std::string k35 = "thirty-five characters long, really";

TEST(CueSmoothing, MergesShortCuesIntoTheirPredecessorWhenTheResultFits) {
  struct Case {
    const char* name;
    std::vector<SubtitleCue> cues;
    std::vector<std::string> expected;
  };
  // Each refusal breaks one condition while the rest would allow the merge. Two k20 cues would
  // make 41 characters and fit, so only the lack of a short cue keeps them apart. In the maxCueMs
  // case the text fits too, but the merged cue would run from 0 to 6.1 s.
  const std::vector<Case> cases = {
      {"10 + 1 + 20 fits", {cue(k10, 0, 2), cue(k20, 2.5, 4.5)}, {k10 + " " + k20}},
      {"10 + 1 + 35 exceeds 42", {cue(k10, 0, 2), cue(k35, 2.5, 4.5)}, {k10, k35}},
      {"other clause group", {cue(k10, 0, 2), cue(k20, 2.5, 4.5, std::nullopt, "h")}, {k10, k20}},
      {"other speaker", {cue(k10, 0, 2, "S1"), cue(k20, 2.5, 4.5, "S2")}, {k10, k20}},
      {"gap of hardPauseMs or more", {cue(k10, 0, 2), cue(k20, 3.0, 4.5)}, {k10, k20}},
      {"negative gap qualifies", {cue(k10, 0, 2), cue(k20, 1.5, 4.5)}, {k10 + " " + k20}},
      {"merged span over maxCueMs", {cue(k10, 0, 2), cue(k20, 2.5, 6.1)}, {k10, k20}},
      {"neither short", {cue(k20, 0, 2), cue(k20, 2.5, 4.5)}, {k20, k20}},
      {"short by duration only",
       {cue(k20, 0, 0.5), cue("and more text here", 0.6, 2.0)},
       {k20 + " and more text here"}},
      {"a run collapses into one cue", {cue("a", 0, 0.2), cue("b", 0.3, 0.5), cue("c", 0.6, 0.8)}, {"a b c"}},
      {"Chinese merges without a space", {cue("你好", 0, 0.5), cue("世界", 0.6, 1.0)}, {"你好世界"}},
      {"Chinese after Latin text merges without a space", {cue("OK", 0, 0.5), cue("世界", 0.6, 1.0)}, {"OK世界"}},
      {"single cue", {cue("a", 0, 0.2)}, {"a"}},
      {"empty list", {}, {}},
  };
  for (const auto& c : cases) {
    auto out = smooth_cues(engine_cues(c.cues), SegmentationConfig{});
    EXPECT_EQ(texts(out), c.expected) << c.name;
  }
}

// Two cues of one clause group built from units and merged read exactly as
// the one cue the same units would have made.
TEST(CueSmoothing, MergedTextIsTheTextOfTheUnitsAsOneCue) {
  using tessaline::testing::unit;
  auto spaced = [](LexicalUnit u) {
    u.set_space_before(true);
    return u;
  };
  struct Case {
    const char* name;
    std::vector<LexicalUnit> units;
    // Index of the first unit of the second cue. It must be at least 1, because the first cue ends
    // at this value minus one and the unsigned subtraction would wrap at 0.
    std::size_t second_cue_from;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Japanese",
       {unit("料理は", 0.0, 0.3), unit("とても", 0.3, 0.6), unit("美味しくて", 0.6, 0.9, std::nullopt, "、"),
        unit("値段も", 1.0, 1.3), unit("思ったより", 1.3, 1.6), unit("安かったです", 1.6, 1.9, std::nullopt, "。")},
       3,
       "料理はとても美味しくて、値段も思ったより安かったです。"},
      {"Chinese",
       {unit("今天", 0.0, 0.3), unit("天气", 0.3, 0.6), unit("很好", 0.6, 0.9, std::nullopt, "，"),
        unit("我们", 1.0, 1.3), unit("去", 1.3, 1.4), unit("公园", 1.4, 1.7, std::nullopt, "。")},
       3,
       "今天天气很好，我们去公园。"},
      {"English as before",
       {unit("Well,", 0.0, 0.3), unit("I", 0.4, 0.5), unit("think", 0.5, 0.8), unit("so", 1.0, 1.3, std::nullopt, ".")},
       2,
       "Well, I think so."},
      {"Thai after a pause mark keeps its space",
       {unit("สวัสดี", 0.0, 0.4, std::nullopt, "", "、"), spaced(unit("ครับ", 0.5, 0.8))},
       1,
       "สวัสดี ครับ"},
  };
  for (const auto& c : cases) {
    std::vector<EngineCue> cues;
    // Both halves get the same sentence, group index and group id, so nothing but length and
    // timing decides whether they merge.
    build_cue_from_range(cues, c.units, 0, c.second_cue_from - 1, 0, 0, "g");
    build_cue_from_range(cues, c.units, c.second_cue_from, c.units.size() - 1, 0, 0, "g");
    std::vector<EngineCue> whole;
    build_cue_from_range(whole, c.units, 0, c.units.size() - 1, 0, 0, "g");
    auto out = smooth_cues(std::move(cues), SegmentationConfig{});
    ASSERT_EQ(out.size(), 1u) << c.name;
    EXPECT_EQ(out[0].cue.lines, std::vector<std::string>{c.expected}) << c.name;
    // The literal above fixes the wording; this comparison ties the merge to build_cue_from_range,
    // so the two ways of joining text cannot drift apart.
    EXPECT_EQ(out[0].cue.lines, whole[0].cue.lines) << c.name;
  }
}

TEST(CueSmoothing, MergeTakesTheLaterEndAndKeepsTheRest) {
  auto first = cue("a", 1.0, 1.2, "S1");
  first.sentence_index = 3;
  first.clause_group_index = 4;
  auto second = cue("b", 1.3, 1.9, "S1");
  // A different sentence index does not block the merge; the merged cue keeps the 3 of its first
  // part.
  second.sentence_index = 9;
  auto out = smooth_cues(engine_cues({first, second, cue(k20 + k20, 5, 8, "S1")}), SegmentationConfig{});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_DOUBLE_EQ(out[0].cue.start_time, 1.0);
  EXPECT_DOUBLE_EQ(out[0].cue.end_time, 1.9);
  EXPECT_EQ(out[0].cue.sentence_index, 3u);
  EXPECT_EQ(out[0].cue.clause_group_index, 4u);
  EXPECT_EQ(out[0].first_unit, 0u);
  EXPECT_EQ(out[0].last_unit, 1u);
  // A multi-line cue that merges nothing keeps its lines.
  SubtitleCue two_lines = cue(k20, 10, 13);
  two_lines.lines.push_back(k20);
  auto kept = smooth_cues(engine_cues({cue(k20, 0, 3), two_lines}), SegmentationConfig{});
  EXPECT_EQ(kept[1].cue.lines.size(), 2u);
}

struct Timing {
  double start, end;
};

// Keeps only the times, which is all the timing table compares.
std::vector<Timing> adjust(std::vector<SubtitleCue> cues, SegmentationConfig config = {}) {
  std::vector<Timing> out;
  for (const auto& c : adjust_cue_timing(std::move(cues), config)) out.push_back({c.start_time, c.end_time});
  return out;
}

// Times are compared within 1e-9 because hundredths such as 3.11 have no exact binary form. The
// size assertion leaves the helper before a shorter result could be indexed.
void expect_times(const std::vector<Timing>& got, const std::vector<Timing>& expected, const char* name) {
  ASSERT_EQ(got.size(), expected.size()) << name;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].start, expected[i].start, 1e-9) << name << " cue " << i;
    EXPECT_NEAR(got[i].end, expected[i].end, 1e-9) << name << " cue " << i;
  }
}

TEST(CueTiming, FitsDurationsClosesGapsAndKeepsTheMinimumGap) {
  struct Case {
    const char* name;
    std::vector<SubtitleCue> cues;
    std::vector<Timing> expected;
  };
  // With b at 3.14 to 3.64, half a second is missing: the start can move back only to 3.04,
  // leaving 0.04 after the previous end, so the other 0.4 goes to the end, giving 4.04. In the
  // overlap case, ending 0.04 before 3.02 would put the end before the start, so the cue gets its
  // one second and still overlaps.
  const std::vector<Case> cases = {
      {"short cue grows evenly", {cue("a", 5.0, 5.5)}, {{4.75, 5.75}}},
      {"little room before", {cue("a", 1.0, 3.0), cue("b", 3.14, 3.64)}, {{1.0, 3.0}, {3.04, 4.04}}},
      {"first cue near zero grows at its end", {cue("a", 0.03, 0.23)}, {{0.03, 1.03}}},
      {"no room after goes before", {cue("a", 5.0, 5.5, "S1"), cue("b", 5.54, 9.0, "S2")}, {{4.5, 5.5}, {5.54, 9.0}}},
      {"over the maximum", {cue("a", 1.0, 9.0)}, {{1.0, 8.0}}},
      {"negative start", {cue("a", -0.5, 0.2)}, {{0.0, 1.0}}},
      {"end before start", {cue("a", 2.0, 1.0)}, {{1.5, 2.5}}},
      {"same speaker, gap 0.15", {cue("a", 1.0, 3.0), cue("b", 3.15, 5.0)}, {{1.0, 3.11}, {3.15, 5.0}}},
      {"other speaker, gap 0.15", {cue("a", 1.0, 3.0, "S1"), cue("b", 3.15, 5.0, "S2")}, {{1.0, 3.0}, {3.15, 5.0}}},
      {"other speaker, gap 0.02", {cue("a", 1.0, 3.0, "S1"), cue("b", 3.02, 5.0, "S2")}, {{1.0, 2.98}, {3.02, 5.0}}},
      {"overlap that cannot keep the gap", {cue("a", 3.0, 5.0), cue("b", 3.02, 5.0)}, {{3.0, 4.0}, {3.02, 5.0}}},
      {"grid rounding", {cue("a", 1.004, 2.996), cue("b", 10.005, 12.0)}, {{1.0, 3.0}, {10.01, 12.0}}},
      {"empty list", {}, {}},
  };
  for (const auto& c : cases) expect_times(adjust(c.cues), c.expected, c.name);
}

TEST(CueTiming, DropsCuesLeftEmpty) {
  SegmentationConfig zero;
  // With no minimum, the cue from 1 to 1 is not stretched to a second and reaches the check for
  // empty durations.
  zero.min_duration_ms = 0;
  SubtitleCue no_lines = cue("x", 1, 2);
  no_lines.lines.clear();
  auto out = adjust_cue_timing({cue("a", 1, 1), no_lines, cue("", 3, 4)}, zero);
  ASSERT_EQ(out.size(), 1u);  // only the cue with one empty line and a duration stays
  EXPECT_EQ(out[0].lines, std::vector<std::string>{""});
  EXPECT_DOUBLE_EQ(round_to_grid(0.125), 0.13);
  // 2.675 is stored slightly below its decimal value, yet must still round up as the exact tie
  // 0.125 does.
  EXPECT_DOUBLE_EQ(round_to_grid(2.675), 2.68);
}

}  // namespace
