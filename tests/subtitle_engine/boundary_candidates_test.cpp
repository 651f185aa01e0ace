/*
 * Checks where find_boundary_candidates would let a list of timed words be cut and which kinds of
 * break it reports there. The call does two things: it rewrites the speakers of the units it is
 * given, then judges the gap after each unit but the last. The kinds helpers turn the returned
 * candidates into a short digit string that table rows can state, while speakers_after ignores the
 * candidates and reads the changed units back. The last test calls the word lists directly,
 * without units or timing.
 */
#include "subtitle_engine/boundary_candidates.hpp"

#include <gtest/gtest.h>

#include "subtitle_engine/engine_test_support.hpp"

using namespace tessaline::engine;
using tessaline::testing::unit;
using tessaline::testing::with_language;

namespace {

// Kinds of each candidate as digits, candidates separated by '|'.
std::string kinds_of(const std::vector<BoundaryCandidate>& candidates) {
  // The digits follow the order in which the candidate lists its kinds, so the expected strings
  // fix that order too. One digit per kind works only while the enum values stay between 0 and 9.
  std::string out;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i > 0) out += '|';
    // Candidate i must name unit i, the unit before the break: for units a, b, c the two
    // candidates carry 0 and 1.
    EXPECT_EQ(candidates[i].unit_index, i);
    for (BreakKind k : candidates[i].kinds) out += static_cast<char>('0' + static_cast<int>(k));
  }
  // An empty result stands for one candidate without kinds as well as for no candidates.
  return out;
}

// The units come in by value because the search changes speakers in place; the const table rows
// are copied and stay as written.
std::string kinds_for(std::vector<LexicalUnit> units, const SegmentationConfig& config = {}) {
  return kinds_of(find_boundary_candidates(units, config));
}

// The returned candidates are dropped on purpose: the result looked at here is the change made to
// the local copy of the units.
std::vector<std::optional<std::string>> speakers_after(std::vector<LexicalUnit> units) {
  find_boundary_candidates(units, {});
  std::vector<std::optional<std::string>> out;
  for (const auto& unit : units)
    out.push_back(unit.speaker() ? std::optional<std::string>(*unit.speaker()) : std::nullopt);
  return out;
}

}  // namespace

// A run of units with one speaker that is too short takes the speaker of the run before it. The
// cases put the limit above 0.25 s, which is absorbed, and at no more than 0.4 s, which is kept.
TEST(SpeakerSmoothing, ShortTurnsTakeTheSpeakerBefore) {
  using S = std::vector<std::optional<std::string>>;
  EXPECT_EQ(speakers_after({unit("a", 0, 1, "S1"), unit("b", 1.0, 1.25, "S2"), unit("c", 1.3, 2, "S1")}),
            (S{"S1", "S1", "S1"}));
  // The breaks are judged after smoothing: b has become S1, so neither side of it reports the
  // speaker change, kind 0.
  EXPECT_EQ(kinds_for({unit("a", 0, 1, "S1"), unit("b", 1.0, 1.25, "S2"), unit("c", 1.3, 2, "S1")}), "7|7");
  EXPECT_EQ(speakers_after({unit("a", 0, 1, "S1"), unit("b", 1.0, 1.5, "S2"), unit("c", 1.5, 2, "S1")}),
            (S{"S1", "S2", "S1"}));
  // At 0.5 s the turn of b survives, and both of its edges are speaker changes.
  EXPECT_EQ(kinds_for({unit("a", 0, 1, "S1"), unit("b", 1.0, 1.5, "S2"), unit("c", 1.5, 2, "S1")}), "07|07");
  // Two short runs in a row both end up with S1, although S3 directly followed S2 in the input.
  EXPECT_EQ(speakers_after({unit("a", 0, 1, "S1"), unit("b", 1.0, 1.1, "S2"), unit("c", 1.1, 1.3, "S3")}),
            (S{"S1", "S1", "S1"}));
  // The first run lasts only 0.1 s but has no run before it to take a speaker from, so it stays.
  EXPECT_EQ(speakers_after({unit("a", 0, 0.1, "S1"), unit("b", 0.1, 1.0, "S2")}), (S{"S1", "S2"}));
  // A missing speaker counts as a run of its own: here the short S1 turn loses its speaker to the
  // unlabelled run before it, and in the next case a short unlabelled run gains one.
  EXPECT_EQ(speakers_after({unit("a", 0, 1), unit("b", 1.0, 1.2, "S1")}), (S{std::nullopt, std::nullopt}));
  EXPECT_EQ(speakers_after({unit("a", 0, 1, "S1"), unit("b", 1.0, 1.2)}), (S{"S1", "S1"}));
  // A run's duration spans its units, not each unit.
  EXPECT_EQ(speakers_after({unit("a", 0, 1, "S1"), unit("b", 1.0, 1.2, "S2"), unit("c", 1.2, 1.4, "S2")}),
            (S{"S1", "S2", "S2"}));
}

// A break needs a unit on both sides, so zero or one unit gives an empty list, and the lone unit
// keeps its speaker.
TEST(BoundaryCandidates, TooFewUnitsGiveNothingAndChangeNothing) {
  std::vector<LexicalUnit> none;
  EXPECT_TRUE(find_boundary_candidates(none, {}).empty());
  std::vector<LexicalUnit> one{unit("a", 0, 0.1, "S1")};
  EXPECT_TRUE(find_boundary_candidates(one, {}).empty());
  EXPECT_EQ(one[0].speaker(), "S1");
}

TEST(BoundaryCandidates, TimingKinds) {
  // Each config changes one limit and leaves the others at their defaults, so a row tests a single
  // threshold.
  SegmentationConfig hard500;
  hard500.hard_pause_ms = 500;
  SegmentationConfig soft250;
  soft250.soft_pause_ms = 250;
  struct Row {
    const char* name;
    std::vector<LexicalUnit> units;
    SegmentationConfig config;
    std::string kinds;
  };
  // The gap is the next start minus the previous end. Both pause limits are inclusive: 1.5 - 1 is
  // exactly 500 ms and gives kind 1, 1.25 - 1 gives kind 6, and 200 ms gives neither. A hard pause
  // suppresses the soft one. Starting 0.02 s early is tolerated, 0.05 s early is an overlap, kind
  // 2.
  const Row rows[] = {
      {"speaker change", {unit("a", 0, 1, "S1"), unit("b", 1, 2, "S2")}, {}, "07"},
      {"one side without speaker", {unit("a", 0, 1), unit("b", 1, 2, "S1")}, {}, "7"},
      {"hard pause, no soft pause", {unit("a", 0, 1), unit("b", 1.5, 2)}, hard500, "17"},
      {"soft pause", {unit("a", 0, 1), unit("b", 1.25, 2)}, soft250, "67"},
      {"below the soft pause", {unit("a", 0, 1), unit("b", 1.2, 2)}, soft250, "7"},
      {"within the overlap tolerance", {unit("a", 0, 1), unit("b", 0.98, 2)}, {}, "7"},
      {"overlap", {unit("a", 0, 1), unit("b", 0.95, 2)}, {}, "27"},
  };
  for (const auto& row : rows) EXPECT_EQ(kinds_for(row.units, row.config), row.kinds) << row.name;
}

TEST(BoundaryCandidates, PunctuationAndLexiconKinds) {
  struct Row {
    const char* name;
    std::vector<LexicalUnit> units;
    std::optional<std::string> language;
    std::string kinds;
  };
  // Rows with a start of 1.3 leave a gap of about 300 ms, enough for a soft pause under the
  // default limits; coordinators such as "and" need that pause to count, connectives do not.
  // English connectives also serve "fr" and "c", but English coordinators do not. A particle as
  // the next word removes weak kinds, even the sentence end in the Thai "." row, yet keeps the
  // speaker change and hard pause of the 0.9 s row.
  const Row rows[] = {
      {"sentence end", {unit("a", 0, 1, {}, "."), unit("b", 1, 2)}, {}, "37"},
      {"question then comma", {unit("a", 0, 1, {}, "?,"), unit("b", 1, 2)}, {}, "357"},
      {"wide marks", {unit("你", 0, 1, {}, "。"), unit("好", 1, 2, {}, "，"), unit("吗", 2, 3)}, "zh", "37|57"},
      {"a mark inside the word does not count", {unit("3.5", 0, 1), unit("b", 1, 2)}, {}, "7"},
      {"Thai full stop mark", {unit("ก", 0, 1, {}, "", "。"), unit("ข", 1, 2)}, "th", "37"},
      {"Thai comma mark", {unit("ก", 0, 1, {}, "", "、"), unit("ข", 1, 2)}, "th", "57"},
      {"connective, no language", {unit("a", 0, 1), unit("However", 1, 2)}, {}, "47"},
      {"connective, en", {unit("a", 0, 1), unit("HOWEVER", 1, 2)}, "en", "47"},
      {"connective, fr", {unit("a", 0, 1), unit("however", 1, 2)}, "fr", "47"},
      {"connective, one-byte language", {unit("a", 0, 1), unit("because", 1, 2)}, "c", "47"},
      {"English connective, ja", {unit("a", 0, 1), unit("however", 1, 2)}, "ja", "7"},
      {"English connective, zh", {unit("a", 0, 1), unit("however", 1, 2)}, "zh", "7"},
      {"English connective, cmn", {unit("a", 0, 1), unit("however", 1, 2)}, "cmn-Hans", "7"},
      {"Chinese connective, cmn", {unit("a", 0, 1), unit("但是", 1, 2)}, "cmn", "47"},
      {"Japanese connective", {unit("a", 0, 1), unit("しかし", 1, 2)}, "ja-JP", "47"},
      {"Thai connective", {unit("a", 0, 1), unit("เพราะ", 1, 2)}, "th", "47"},
      {"coordinator without a pause", {unit("a", 0, 1), unit("and", 1, 2)}, {}, "7"},
      {"coordinator after a soft pause", {unit("a", 0, 1), unit("And", 1.3, 2)}, {}, "467"},
      {"coordinator, en", {unit("a", 0, 1), unit("but", 1.3, 2)}, "en-US", "467"},
      {"coordinator, fr", {unit("a", 0, 1), unit("and", 1.3, 2)}, "fr", "67"},
      {"coordinator, one-byte language", {unit("a", 0, 1), unit("and", 1.3, 2)}, "c", "67"},
      {"Thai coordinator", {unit("a", 0, 1), unit("และ", 1.3, 2)}, "th", "467"},
      {"Japanese particle", {unit("私", 0, 1), unit("は", 1, 2)}, "ja", ""},
      {"particle rule keeps strong kinds", {unit("私", 0, 1, "S1"), unit("は", 1.9, 2.5, "S2")}, "ja", "01"},
      {"particle outside its language", {unit("私", 0, 1), unit("は", 1, 2)}, "zh", "7"},
      {"Thai particle next", {unit("ดี", 0, 1), unit("ครับ", 1, 2)}, "th", ""},
      {"Thai question tag next", {unit("ได้", 0, 1, {}, "."), unit("ไหม", 1, 2)}, "th", ""},
      {"after a Thai question tag", {unit("ไหม", 0, 1), unit("ดี", 1, 2)}, "th", "37"},
      {"after a Thai particle", {unit("ครับ", 0, 1), unit("ดี", 1, 2)}, "th", "57"},
      {"Thai lexicons need Thai", {unit("ครับ", 0, 1), unit("ไหม", 1, 2)}, "en", "7"},
  };
  for (const auto& row : rows) EXPECT_EQ(kinds_for(row.units, with_language(row.language)), row.kinds) << row.name;
}

// The lookups ignore case for English but trim nothing, so a comma or a space beside the word
// makes it miss. A longer word that starts with a listed one does not match either, as "andy" and
// "けれども" show.
TEST(WordLexicons, MatchWholeWordsOnly) {
  EXPECT_TRUE(is_english_connective("Nevertheless"));
  EXPECT_FALSE(is_english_connective("however,"));
  EXPECT_FALSE(is_english_connective(" if"));
  EXPECT_TRUE(is_english_coordinator("YET"));
  EXPECT_FALSE(is_english_coordinator("andy"));
  EXPECT_TRUE(is_japanese_particle("けれど"));
  EXPECT_FALSE(is_japanese_particle("けれども"));
  EXPECT_TRUE(is_thai_question_tag("หรือเปล่า"));
  EXPECT_TRUE(is_thai_polite_particle("นะครับ"));
  EXPECT_TRUE(is_chinese_connective("除非"));
  EXPECT_TRUE(is_thai_connective("อย่างไรก็ตาม"));
  EXPECT_TRUE(is_thai_coordinator("รวมทั้ง"));
  EXPECT_TRUE(is_japanese_connective("それでも"));
}
