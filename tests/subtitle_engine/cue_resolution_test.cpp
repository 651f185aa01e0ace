#include "subtitle_engine/cue_resolution.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "subtitle_engine/boundary_candidates.hpp"
#include "subtitle_engine/engine_test_support.hpp"
#include "subtitle_engine/lexical_units.hpp"

using namespace tessaline::engine;
using tessaline::testing::gaps;
using tessaline::testing::unit;

namespace {

using K = BreakKind;

// n units named by `word` (suffixed a, b, c, …), each `seconds` long, back to back.
std::vector<LexicalUnit> words(std::size_t n, const std::string& word, double seconds) {
  std::vector<LexicalUnit> out;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(unit(word + static_cast<char>('a' + i % 26), i * seconds, (i + 1) * seconds));
  }
  return out;
}

std::vector<ClauseGroup> one_group(std::size_t n) {
  return {ClauseGroup{std::nullopt, 0, static_cast<std::uint32_t>(n), 0}};
}

SegmentationConfig config_with(std::size_t max_lines, std::size_t max_chars) {
  SegmentationConfig c;
  c.max_lines = max_lines;
  c.max_chars_per_line = max_chars;
  return c;
}

std::vector<std::string> texts(const std::vector<EngineCue>& cues) {
  std::vector<std::string> out;
  for (const auto& c : cues) out.push_back(std::string(c.cue.lines.front()));
  return out;
}

struct Fixture {
  std::vector<LexicalUnit> units;
  std::vector<BoundaryCandidate> candidates;
  PrefixGraphemeCounter counter;
  UnitSpan span;
  Fixture(std::vector<LexicalUnit> u, std::vector<BoundaryCandidate> c)
      : units(std::move(u)), candidates(std::move(c)), counter(units), span(units, candidates, counter) {}
};

TEST(CueResolution, CutsWhereTheLimitsAndBreaksSay) {
  struct Case {
    const char* name;
    std::vector<LexicalUnit> units;
    std::vector<BoundaryCandidate> candidates;
    SegmentationConfig config;
    std::vector<std::string> expected;
  };
  SegmentationConfig one_cue_target = config_with(1, 42);
  one_cue_target.max_cues = 1;
  const std::vector<Case> cases = {
      // "wordA wordB" is exactly 11 clusters: reaching the capacity cuts before the last unit.
      {"capacity reached on equality",
       {unit("wordA", 0, 0.5), unit("wordB", 0.5, 1)},
       gaps(2),
       config_with(1, 11),
       {"wordA", "wordB"}},
      {"below the capacity",
       {unit("wordA", 0, 0.5), unit("wordB", 0.5, 1)},
       gaps(2),
       config_with(1, 12),
       {"wordA wordB"}},
      // A unit longer than maxCueMs is a cue of its own.
      {"one unit over maxCueMs",
       {unit("long", 0, 7), unit("short", 7, 7.5)},
       gaps(2),
       config_with(1, 42),
       {"long", "short"}},
      // Fits one cue, but the comma between 30 % and 70 % with a long enough tail splits it.
      {"comma in the middle",
       words(6, "ab", 0.5),
       gaps(6, {{2, K::ClausePunctuation}}),
       config_with(1, 42),
       {"aba abb abc", "abd abe abf"}},
      // The same comma leaves too short a tail when the units are quick.
      {"tail too short",
       words(6, "ab", 0.1),
       gaps(6, {{2, K::ClausePunctuation}}),
       config_with(1, 42),
       {"aba abb abc abd abe abf"}},
      // A word boundary alone never splits a group that fits.
      {"word boundaries only", words(6, "ab", 0.5), gaps(6), config_with(1, 42), {"aba abb abc abd abe abf"}},
      // maxCues 1: a group that fits the capacity is one cue, however long it lasts.
      {"maxCues keeps a long group whole", words(3, "ab", 4.0), gaps(3), one_cue_target, {"aba abb abc"}},
      // A hard break inside a group cuts there.
      {"hard break", words(4, "ab", 0.3), gaps(4, {{0, K::SpeakerChange}}), config_with(1, 42), {"aba", "abb abc abd"}},
  };
  for (const auto& c : cases) {
    auto cues = resolve_cues(c.units, c.candidates, one_group(c.units.size()), c.config);
    EXPECT_EQ(texts(cues), c.expected) << c.name;
  }
}

TEST(CueResolution, SpansOverTheCapacityAreSplitEvenly) {
  // Twelve 3-letter words, capacity 20: 47 clusters need three cues of four words.
  auto units = words(12, "ab", 0.3);
  auto cues = resolve_cues(units, gaps(12), one_group(12), config_with(1, 20));
  EXPECT_EQ(texts(cues), (std::vector<std::string>{"aba abb abc abd", "abe abf abg abh", "abi abj abk abl"}));
  for (const auto& cue : cues) {
    EXPECT_LE(cue.cue.lines[0].size(), 20u);
    EXPECT_EQ(cue.last_unit - cue.first_unit, 3u);
  }
  EXPECT_DOUBLE_EQ(cues[1].cue.start_time, units[4].start);
  EXPECT_DOUBLE_EQ(cues[1].cue.end_time, units[7].end);
}

TEST(CueResolution, GroupsShareOneFreshIdAndKeepTheirIndex) {
  auto units = words(6, "ab", 0.5);
  const std::vector<ClauseGroup> groups = {{std::nullopt, 0, 3, 0}, {std::nullopt, 3, 3, 1}, {std::nullopt, 3, 6, 1}};
  auto cfg = config_with(1, 7);  // two cues per group: "aba abb" and "abc"
  auto first = resolve_cues(units, gaps(6), groups, cfg);
  auto second = resolve_cues(units, gaps(6), groups, cfg);
  EXPECT_EQ(texts(first), (std::vector<std::string>{"aba abb", "abc", "abd abe", "abf"}));
  ASSERT_EQ(second.size(), 4u);
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_TRUE(std::regex_match(std::string(first[i].cue.clause_group_id.view()), uuid))
        << first[i].cue.clause_group_id;
    EXPECT_EQ(first[i].cue.clause_group_index, i < 2 ? 0u : 2u);  // the empty group still takes index 1
    EXPECT_EQ(first[i].cue.sentence_index, i < 2 ? 0u : 1u);
    EXPECT_EQ(first[i].cue.clause_group_id, first[i < 2 ? 0 : 2].cue.clause_group_id);
    EXPECT_NE(first[i].cue.clause_group_id, second[i].cue.clause_group_id);
  }
  EXPECT_NE(first[0].cue.clause_group_id, first[2].cue.clause_group_id);
}

TEST(CueResolution, CueTimesAndTextComeFromTheirUnits) {
  LexicalUnit open;
  open.set_leading_punctuation("(");
  open.start = 0.2;
  open.end = 0.3;
  std::vector<LexicalUnit> units = {open, unit("hi", 0.5, 0.9), unit("there", 1.0, 1.4)};
  units[2].set_trailing_punctuation(")");
  units[1].set_speaker("S1");
  std::vector<EngineCue> cues;
  build_cue_from_range(cues, units, 1, 2, 3, 4, "g");
  ASSERT_EQ(cues.size(), 1u);
  EXPECT_EQ(cues[0].cue.lines, std::vector<std::string>{"hi there)"});
  EXPECT_EQ(cues[0].cue.speaker_id, "S1");
  EXPECT_EQ(cues[0].cue.sentence_index, 3u);
  EXPECT_EQ(cues[0].cue.clause_group_index, 4u);
  // A unit without text gives no time: the cue starts at the first word.
  build_cue_from_range(cues, units, 0, 1, 0, 0, "g");
  EXPECT_EQ(cues[1].cue.lines, std::vector<std::string>{"( hi"});
  EXPECT_DOUBLE_EQ(cues[1].cue.start_time, 0.5);
  EXPECT_DOUBLE_EQ(cues[1].cue.end_time, 0.9);
  // Empty ranges and ranges of empty text give nothing.
  LexicalUnit silent;
  silent.set_pause_marks("。");
  std::vector<LexicalUnit> quiet = {silent};
  build_cue_from_range(cues, quiet, 0, 0, 0, 0, "g");
  build_cue_from_range(cues, units, 2, 1, 0, 0, "g");
  build_cue_from_range(cues, units, 5, 6, 0, 0, "g");
  EXPECT_EQ(cues.size(), 2u);
}

TEST(CueResolution, FindBestBreakPrefersStrongBreaksNearTheMiddle) {
  struct Case {
    const char* name;
    std::size_t units;
    std::vector<std::pair<std::size_t, K>> extra;
    std::optional<std::size_t> expected;
  };
  const std::vector<Case> cases = {
      {"tie on closeness: the earlier wins", 21, {{10, K::ClausePunctuation}, {11, K::ClausePunctuation}}, 10},
      {"stronger rank beats closeness", 21, {{10, K::ClausePunctuation}, {13, K::Connective}}, 13},
      {"window start is inclusive", 10, {{3, K::ClausePunctuation}}, 3},
      {"window end is inclusive", 10, {{7, K::ClausePunctuation}}, 7},
      {"outside the window", 10, {{2, K::ClausePunctuation}, {8, K::SentenceEnd}}, std::nullopt},
      {"soft pauses do not count", 10, {{5, K::SoftPause}}, std::nullopt},
      {"hard breaks are not eligible", 10, {{5, K::HardPause}}, std::nullopt},
  };
  for (const auto& c : cases) {
    Fixture f(words(c.units, "abcd", 1.0), gaps(c.units, c.extra));
    EXPECT_EQ(find_best_break(0, c.units - 1, c.units, f.span, SegmentationConfig{}), c.expected) << c.name;
  }
}

TEST(CueResolution, TailAndPieceSplitting) {
  Fixture f(words(10, "abcd", 0.5), gaps(10, {{4, K::HardPause}}));
  // Tail of unit 9 alone: 5 clusters and 0.5 s.
  EXPECT_FALSE(has_enough_tail(8, 9, f.span, 6, 1000.0));
  EXPECT_TRUE(has_enough_tail(7, 9, f.span, 6, 1000.0));  // 11 clusters, 1.0 s
  EXPECT_FALSE(has_enough_tail(7, 9, f.span, 12, 1000.0));
  EXPECT_TRUE(has_enough_tail(9, 9, f.span, 6, 1000.0));   // nothing after the end
  EXPECT_TRUE(has_enough_tail(3, 50, f.span, 6, 1000.0));  // end beyond the units is clamped

  // Units 0..9 of "abcdX" (5 clusters, 59 in all); gap 4 holds a hard break and is never a cut.
  // One cut: 23 clusters before gap 3 is nearest the ideal 29.5 (gap 4 would be 29).
  EXPECT_EQ(split_span_into_pieces(0, 9, 1, f.span, 1, 30), (std::vector<std::size_t>{3}));
  // Two cuts: ideal 19.7 for the first; then 23 of the remaining 41 after gap 6.
  EXPECT_EQ(split_span_into_pieces(0, 9, 2, f.span, 1, 30), (std::vector<std::size_t>{2, 6}));
  // A cut over the capacity loses to one within it whatever its closeness.
  EXPECT_EQ(split_span_into_pieces(0, 9, 1, f.span, 1, 20), (std::vector<std::size_t>{2}));
  // More cuts than units: the latest cut is clamped to 0, then no unit is left.
  EXPECT_EQ(split_span_into_pieces(0, 2, 5, f.span, 1, 30), (std::vector<std::size_t>{0}));
  EXPECT_EQ(split_span_into_pieces(0, 2, 2, f.span, 1, 30), (std::vector<std::size_t>{0, 1}));
}

TEST(CueResolution, CapacityProductsSaturate) {
  SegmentationConfig c = config_with(std::size_t{1} << 63, 4);
  EXPECT_EQ(cue_capacity(c), std::numeric_limits<std::size_t>::max());
  EXPECT_EQ(saturating_mul(3, 5), 15u);
  // Wrapping would make this capacity 0 and cut after every unit.
  auto units = words(4, "ab", 0.3);
  EXPECT_EQ(texts(resolve_cues(units, gaps(4), one_group(4), c)), (std::vector<std::string>{"aba abb abc abd"}));
  EXPECT_EQ(to_count(std::nan("")), 0u);
  EXPECT_EQ(to_count(-3.0), 0u);
  EXPECT_EQ(to_count(1e30), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(to_count(2.9), 2u);
}

}  // namespace

TEST(CueResolution, CandidatesOutOfOrderGiveTheSameCues) {
  // In gap order the candidates are found by index; in any other order through
  // a table per gap. Both must cut alike.
  auto units = words(14, "abcd", 0.5);
  const auto in_order = gaps(14, {{3, K::ClausePunctuation}, {6, K::HardPause}, {9, K::SentenceEnd}});
  auto reversed = in_order;
  std::reverse(reversed.begin(), reversed.end());
  ASSERT_TRUE(one_candidate_per_gap(in_order, 13));
  ASSERT_FALSE(one_candidate_per_gap(reversed, 13));
  const auto cfg = config_with(1, 20);
  const auto expected = texts(resolve_cues(units, in_order, one_group(14), cfg));
  EXPECT_GT(expected.size(), 2u);
  EXPECT_EQ(texts(resolve_cues(units, reversed, one_group(14), cfg)), expected);

  struct Case {
    const char* name;
    std::vector<std::size_t> unit_indexes;
    std::size_t gaps;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"none for no gaps", {}, 0, true},
      {"one per gap", {0, 1, 2}, 3, true},
      {"later ones past the last gap", {0, 1, 2, 3, 7}, 3, true},
      {"a gap missing", {0, 2, 3}, 3, false},
      {"too few", {0, 1}, 3, false},
      {"a gap named again later", {0, 1, 2, 1}, 3, false},
  };
  for (const auto& c : cases) {
    std::vector<BoundaryCandidate> candidates;
    for (auto j : c.unit_indexes) candidates.push_back(BoundaryCandidate{{}, static_cast<std::uint32_t>(j)});
    EXPECT_EQ(one_candidate_per_gap(candidates, c.gaps), c.expected) << c.name;
  }
}
