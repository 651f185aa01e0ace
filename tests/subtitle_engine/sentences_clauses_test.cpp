/*
 * Checks the three stages that layer ranges over lexical units: sentences, then clauses inside
 * sentences, then groups of clauses. The break kinds in the gaps between units decide the
 * sentences and clauses, while grouping looks at clause length, pauses, speakers and sentence
 * indexes. Sentences are built first because clause segmentation takes them as input; the grouping
 * tests write their clauses by hand, so they do not depend on the earlier stages. Results are
 * compared as strings of half-open unit ranges such as [0,3)[3,5).
 */
#include <gtest/gtest.h>

#include <sstream>

#include "subtitle_engine/clause_grouping.hpp"
#include "subtitle_engine/clause_segmentation.hpp"
#include "subtitle_engine/engine_test_support.hpp"
#include "subtitle_engine/sentence_reconstruction.hpp"

using namespace tessaline::engine;
using tessaline::testing::gaps;
using tessaline::testing::unit;

namespace {

using K = BreakKind;

// Units "a", "b", ..., each 0.1 s long with no gaps.
std::vector<LexicalUnit> units_of(std::size_t n) {
  std::vector<LexicalUnit> out;
  for (std::size_t i = 0; i < n; ++i) {
    // Names repeat after 26 units, so a name identifies a unit only in shorter lists.
    std::string name(1, static_cast<char>('a' + i % 26));
    out.push_back(unit(name, i * 0.1, i * 0.1 + 0.1));
  }
  return out;
}

template <class Range>
std::string ranges(const std::vector<Range>& list) {
  std::ostringstream out;
  for (const auto& r : list) out << '[' << r.start_unit << ',' << r.end_unit << ')';
  return out.str();
}

}  // namespace

TEST(ReconstructSentences, StrongBreaksEndSentences) {
  EXPECT_TRUE(reconstruct_sentences({}, {}).empty());
  // A single unit has no gap after it, so the candidate list is empty and the unit still forms a
  // sentence.
  EXPECT_EQ(ranges(reconstruct_sentences(units_of(1), {})), "[0,1)");
  for (K kind : {K::SentenceEnd, K::SpeakerChange, K::HardPause, K::Overlap}) {
    // Gap 2 lies between units 2 and 3, so a break there closes the range at 3, the exclusive end.
    EXPECT_EQ(ranges(reconstruct_sentences(units_of(5), gaps(5, {{2, kind}}))), "[0,3)[3,5)") << static_cast<int>(kind);
  }
  for (K kind : {K::Connective, K::ClausePunctuation, K::SoftPause, K::WordBoundary}) {
    EXPECT_EQ(ranges(reconstruct_sentences(units_of(5), gaps(5, {{2, kind}}))), "[0,5)") << static_cast<int>(kind);
  }
  // Strong breaks in neighbouring gaps leave a sentence of just one unit, [1,2).
  EXPECT_EQ(ranges(reconstruct_sentences(units_of(4), gaps(4, {{0, K::SentenceEnd}, {1, K::HardPause}}))),
            "[0,1)[1,2)[2,4)");

  // Only units 0 and 3 carry a speaker. The first sentence covers units 0 to 2 and is still S1, so
  // units without a speaker do not clear it.
  auto speakers = units_of(5);
  speakers[0].set_speaker("S1");
  speakers[3].set_speaker("S2");
  auto sentences = reconstruct_sentences(speakers, gaps(5, {{2, K::SentenceEnd}}));
  ASSERT_EQ(sentences.size(), 2u);
  EXPECT_EQ(sentences[0].speaker, "S1");
  EXPECT_EQ(sentences[1].speaker, "S2");
}

TEST(SegmentClauses, MiddleBreaksEndClausesInsideSentences) {
  // The sentence end in gap 3 closes a clause as well, so no clause runs from one sentence into
  // the next. Gaps 5 and 6 are neighbours and leave the one-unit clause [6,7).
  auto cands = gaps(8, {{1, K::Connective}, {3, K::SentenceEnd}, {5, K::ClausePunctuation}, {6, K::SoftPause}});
  auto units = units_of(8);
  units[4].set_speaker("S2");
  auto sentences = reconstruct_sentences(units, cands);
  ASSERT_EQ(ranges(sentences), "[0,4)[4,8)");
  auto clauses = segment_clauses(sentences, cands);
  EXPECT_EQ(ranges(clauses), "[0,2)[2,4)[4,6)[6,7)[7,8)");
  ASSERT_EQ(clauses.size(), 5u);
  EXPECT_EQ(clauses[1].sentence_index, 0u);
  EXPECT_EQ(clauses[2].sentence_index, 1u);
  EXPECT_EQ(clauses[4].sentence_index, 1u);
  EXPECT_FALSE(clauses[1].speaker);
  // This clause is unit 6, which has no speaker of its own. segment_clauses gets no units, so S2
  // can only come from the sentence.
  EXPECT_EQ(clauses[3].speaker, "S2");

  // Without any break the clause is the whole sentence.
  EXPECT_EQ(ranges(segment_clauses(reconstruct_sentences(units_of(4), gaps(4)), gaps(4))), "[0,4)");
}

namespace {

// Two clauses of one sentence: the first three short words 0.6-1.0 s, the
// second three short words from `second_start`.
std::vector<LexicalUnit> two_clause_units(double second_start,
                                          std::optional<std::string> second_speaker = std::nullopt) {
  return {unit("ab", 0.6, 0.7),
          unit("cd", 0.7, 0.9),
          unit("ef", 0.9, 1.0),
          unit("gh", second_start, second_start + 0.3, second_speaker),
          unit("ij", second_start + 0.3, second_start + 0.6, second_speaker),
          unit("kl", second_start + 0.6, second_start + 0.9, second_speaker)};
}

std::vector<ClauseSegment> clauses_at(std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> spans,
                                      const std::vector<LexicalUnit>& units) {
  std::vector<ClauseSegment> out;
  // Each tuple is first unit, end unit (exclusive) and sentence index. The clause takes its
  // speaker from its first unit, so a span must not be empty or start past the units.
  for (auto [a, b, s] : spans)
    out.push_back({units[a].speaker(), static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b),
                   static_cast<std::uint32_t>(s)});
  return out;
}

}  // namespace

TEST(GroupClauses, ShortClausesAbsorbTheirNeighbours) {
  const SegmentationConfig config;  // hard pause 800 ms
  // The first clause ends at 1.0 s. A start at 1.5 leaves 500 ms, under the hard pause, and the
  // clauses join; a start at 2.0 leaves 1000 ms and they stay apart. A different sentence index or
  // speaker also keeps them apart at the near distance.
  auto near = two_clause_units(1.5);
  EXPECT_EQ(ranges(group_clauses(near, clauses_at({{0, 3, 0}, {3, 6, 0}}, near), config)), "[0,6)");
  auto far = two_clause_units(2.0);
  EXPECT_EQ(ranges(group_clauses(far, clauses_at({{0, 3, 0}, {3, 6, 0}}, far), config)), "[0,3)[3,6)");
  EXPECT_EQ(ranges(group_clauses(near, clauses_at({{0, 3, 0}, {3, 6, 1}}, near), config)), "[0,3)[3,6)");
  auto other_speaker = two_clause_units(1.5, "S2");
  EXPECT_EQ(ranges(group_clauses(other_speaker, clauses_at({{0, 3, 0}, {3, 6, 0}}, other_speaker), config)),
            "[0,3)[3,6)");

  EXPECT_TRUE(group_clauses({}, {}, config).empty());
  auto one = units_of(1);
  auto groups = group_clauses(one, clauses_at({{0, 1, 0}}, one), config);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].sentence_index, 0u);
}

TEST(GroupClauses, ShortGroupsJoinBackwards) {
  const SegmentationConfig config;
  // A long clause (2.0 s, 40 clusters) then a short one 0.2 s later.
  std::vector<LexicalUnit> units{unit("abcdefghijklmnopqrs", 0, 1), unit("abcdefghijklmnopqrs", 1, 2),
                                 unit("tail", 2.2, 2.5)};
  // The long clause does not reach for its neighbour, so the join comes from "tail", which has 4
  // clusters and lasts 0.3 s.
  EXPECT_EQ(ranges(group_clauses(units, clauses_at({{0, 2, 0}, {2, 3, 0}}, units), config)), "[0,3)");
  // Not across a hard pause.
  units[2].start = 2.9;
  units[2].end = 3.1;
  // The gap is now 2.0 to 2.9, or 900 ms, which is over the 800 ms limit, so even a short clause
  // stays alone.
  EXPECT_EQ(ranges(group_clauses(units, clauses_at({{0, 2, 0}, {2, 3, 0}}, units), config)), "[0,2)[2,3)");

  // Three short clauses, the first two together long: the third joins backwards.
  std::vector<LexicalUnit> three{unit("abcdefgh", 0, 0.6), unit("ijklmnop", 0.6, 1.2), unit("q", 1.3, 1.4)};
  // The first two clauses have 8 clusters and 0.6 s each, so both are short. Joined they have 17
  // clusters with the space and last 1.2 s, which is no longer short, so "q" joins because it is
  // short itself.
  EXPECT_EQ(ranges(group_clauses(three, clauses_at({{0, 1, 0}, {1, 2, 0}, {2, 3, 0}}, three), config)), "[0,3)");
  // A third clause long on its own stays apart.
  three[2] = unit("qrstuvwxyzabcdefg", 1.3, 2.5);
  // The new clause has 17 clusters over 1.2 s, so neither side is short and nothing joins them.
  EXPECT_EQ(ranges(group_clauses(three, clauses_at({{0, 1, 0}, {1, 2, 0}, {2, 3, 0}}, three), config)), "[0,2)[2,3)");
}

TEST(GroupClauses, ShortMeansUnderFifteenClustersOrUnderOneSecond) {
  const SegmentationConfig config;
  struct Row {
    const char* name;
    std::vector<LexicalUnit> head;
    bool absorbs;
  };
  // Either limit alone makes a clause short: 14 clusters are short even over 5 s, and 26 letters
  // are short within 0.9 s. The space between units counts, as 7 + 1 + 7 gives 15. The combining
  // row has 16 code points but 8 clusters, so counting code points would turn its result round.
  const Row rows[] = {
      {"15 clusters over 1 s", {unit("abcdefg", 2.0, 2.5), unit("hijklmn", 2.5, 3.0)}, false},  // "abcdefg hijklmn"
      {"14 clusters over 5 s", {unit("abcdefg", 0.0, 2.5), unit("hijklm", 2.5, 5.0)}, true},
      {"long text under 1 s", {unit("abcdefghijklmnopqrstuvwxyz", 2.1, 3.0)}, true},
      {"spaces and marks count", {unit("你好", 1.0, 2.0), unit("世界", 2.0, 3.0)}, true},
      {"clusters, not bytes", {unit("你好世界你好世界你好世界你好世", 1.0, 2.0)}, false},
      {"combining marks", {unit("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301", 1.0, 2.0)}, true},
  };
  for (const auto& row : rows) {
    std::vector<LexicalUnit> units = row.head;
    const std::size_t head = units.size();
    // The next clause starts 100 ms after the head, well under the hard pause, so the pause never
    // decides the outcome.
    const double t = units.back().end + 0.1;
    units.push_back(unit("a-long-next-clause-of-its-own", t, t + 2.0));
    // With different sentence indexes the two stay apart however short the head is. The second
    // call below changes only that index, which leaves the head's length to decide.
    auto groups = group_clauses(units, clauses_at({{0, head, 0}, {head, head + 1, 1}}, units), config);
    // The next clause is long, so only a short head joins it.
    EXPECT_EQ(groups.size(), 2u) << row.name;
    auto same = group_clauses(units, clauses_at({{0, head, 0}, {head, head + 1, 0}}, units), config);
    EXPECT_EQ(same.size(), row.absorbs ? 1u : 2u) << row.name;
  }
}
