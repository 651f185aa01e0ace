// The prefix-count measure of joined unit text against the literal one that
// joins each range and counts its clusters again, over random scripts that
// stress cluster rules across unit joints.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>

#include "subtitle_engine/align_to_count.hpp"
#include "subtitle_engine/boundary_candidates.hpp"
#include "subtitle_engine/clause_grouping.hpp"
#include "subtitle_engine/clause_segmentation.hpp"
#include "subtitle_engine/cue_resolution.hpp"
#include "subtitle_engine/cue_smoothing.hpp"
#include "subtitle_engine/layout_constraints.hpp"
#include "subtitle_engine/lexical_units.hpp"
#include "subtitle_engine/normalization.hpp"
#include "subtitle_engine/sentence_reconstruction.hpp"
#include "subtitle_engine/unicode_text.hpp"
#include "subtitle_engine/unit_text_counter.hpp"

using namespace tessaline::engine;

namespace {

// Joins the range and counts it from scratch, as the stages describe it.
class LiteralCounter final : public UnitTextCounter {
 public:
  explicit LiteralCounter(const std::vector<LexicalUnit>& units) : units_(units) {}
  std::size_t count(std::size_t a, std::size_t b) const override {
    // Both ends are included, so a == b counts one unit; an inverted range is empty and counts 0.
    if (b < a) return 0;
    return grapheme_count(join_unit_range(units_, a, b));
  }

 private:
  // Keeps a reference rather than a copy, so the vector must outlive the counter and stay
  // unchanged while it is in use.
  const std::vector<LexicalUnit>& units_;
};

// Words chosen so that joints meet combining marks, ZWJ sequences, regional
// indicators, Hangul jamo, Indic conjuncts, Thai vowels and CJK.
const std::vector<std::string> kWords = {"cat",
                                         "café",
                                         "e\u0301",
                                         "\u0301x",
                                         "\u0308",
                                         "\u200Dy",
                                         "👨‍👩‍👧",
                                         "👍🏽",
                                         "\u200D👩",
                                         "🇺🇸",
                                         "🇫",
                                         "🇷",
                                         "🇫🇷🇩",
                                         "中文",
                                         "你",
                                         "好",
                                         "世界",
                                         "今天天气很好",
                                         "สวัสดี",
                                         "ครับ",
                                         "ก",
                                         "\u0E31ง",
                                         "ไหม",
                                         "क्षत्रिय",
                                         "\u094Dक",
                                         "क",
                                         "한국어",
                                         "\u1100",
                                         "\u1161\u11A8",
                                         "ab\u0308",
                                         "です",
                                         "は",
                                         "東京",
                                         "ـ",
                                         "\u0600",
                                         "x\u0300\u0301"};
// The last entry is a combining accent, not punctuation: placed after other text without a space,
// it joins the cluster before it and adds none of its own.
const std::vector<std::string> kMarks = {",", ".", "?", "(", ")", "「", "」", "。", "、", "!", "\u0301"};
const std::vector<std::optional<std::string>> kLanguages = {std::nullopt, "th", "zh", "ja", "en"};

struct RandomCase {
  std::vector<TimedTokenInput> tokens;
  SegmentationConfigInput config;
};

// The seed fixes the engine's sequence, but the standard leaves the distributions' algorithms
// open, so a round number reproduces the same case only with the same standard library. Every draw
// advances the shared engine, so adding, removing or moving one changes the cases that follow.
RandomCase random_case(std::mt19937& rng) {
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
  RandomCase out;
  const std::size_t count = 20 + pick(70);
  double t = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    TimedTokenInput token;
    if (chance(0.15)) {
      token.token = kMarks[pick(kMarks.size())];
      token.type = "punctuation";
    } else if (chance(0.03)) {
      token.token = " ";
      token.type = "spacing";
    } else {
      token.token = kWords[pick(kWords.size())];
      token.type = "word";
    }
    if (chance(0.05)) t += 1.0;  // a hard pause
    // Moves the start back from the previous token's end or the gap after it. After a token of
    // 1.00 to 1.10 s with no gap the next starts at 0.90, so starts are not always in increasing
    // order.
    if (chance(0.05)) t -= 0.2;  // an overlap
    t = std::max(t, 0.0);
    token.start = t;
    token.end = t + 0.05 + 0.4 * std::uniform_real_distribution<double>(0, 1)(rng);
    t = token.end + (chance(0.2) ? 0.35 : 0.0);
    if (chance(0.3)) token.speaker_id = chance(0.5) ? "S1" : "S2";
    out.tokens.push_back(std::move(token));
  }
  out.config.max_lines = 1 + pick(3);
  out.config.max_chars_per_line = 3 + pick(30);
  out.config.source_language = kLanguages[pick(kLanguages.size())];
  if (chance(0.3)) out.config.max_cues = 1 + pick(4);
  if (chance(0.3)) out.config.max_word_duration_ms = 0.0;
  if (chance(0.3)) out.config.target_cue_ms = 1000.0;
  return out;
}

struct Stages {
  std::vector<LexicalUnit> units;
  std::vector<BoundaryCandidate> candidates;
  std::vector<ClauseGroup> groups;
};

// Runs the stages that take no counter. The cue comparison computes this result once per round and
// passes it as const to both runs of back_stages, so a difference between the cues comes from the
// counter alone.
Stages front_stages(const RandomCase& c, const SegmentationConfig& config) {
  Stages s;
  s.units = build_lexical_units(normalize_tokens(c.tokens, config), config);
  // Candidates name units by index, so they hold only for this exact unit list.
  s.candidates = find_boundary_candidates(s.units, config);
  s.groups =
      group_clauses(s.units, segment_clauses(reconstruct_sentences(s.units, s.candidates), s.candidates), config);
  return s;
}

std::vector<SubtitleCue> back_stages(const Stages& s, const SegmentationConfig& config,
                                     const UnitTextCounter& counter) {
  auto cues = resolve_cues(s.units, s.candidates, s.groups, config, counter);
  // Ids are derived from the group index, so both runs give a group the same id and the serialised
  // cues can be compared as a whole. They are set before smoothing so that the later stages
  // already see them.
  for (auto& cue : cues) cue.cue.clause_group_id = "group-" + std::to_string(cue.cue.clause_group_index);
  cues = smooth_cues(std::move(cues), config);
  return adjust_cue_timing(apply_layout_constraints(std::move(cues), s.units, config, counter), config);
}

std::string describe(const std::vector<SubtitleCue>& cues) { return subtitle_cues_to_json(cues).dump(); }

TEST(GraphemeCounting, PrefixCountsMatchJoiningAndRecountingEveryRange) {
  std::mt19937 rng(20261217);
  for (int round = 0; round < 150; ++round) {
    const RandomCase c = random_case(rng);
    const SegmentationConfig config = resolve_segmentation_config(c.config);
    const Stages s = front_stages(c, config);
    const PrefixGraphemeCounter fast(s.units);
    const LiteralCounter literal(s.units);
    for (std::size_t a = 0; a < s.units.size(); ++a) {
      // The window of 25 units bounds the cost of joining and counting each range again; ranges
      // that run to the last unit are checked separately below.
      for (std::size_t b = a; b < s.units.size() && b < a + 25; ++b) {
        ASSERT_EQ(fast.count(a, b), literal.count(a, b))
            << "round " << round << " range " << a << ".." << b << " text '" << join_unit_range(s.units, a, b) << "'";
      }
      // Covers ranges longer than the window allows. Inside the loop there is at least one unit,
      // so size() - 1 cannot wrap.
      ASSERT_EQ(fast.count(a, s.units.size() - 1), literal.count(a, s.units.size() - 1)) << "round " << round;
    }
  }
}

TEST(GraphemeCounting, BothMeasuresGiveTheSameCues) {
  std::mt19937 rng(4);
  for (int round = 0; round < 300; ++round) {
    const RandomCase c = random_case(rng);
    const SegmentationConfig config = resolve_segmentation_config(c.config);
    const Stages s = front_stages(c, config);
    const PrefixGraphemeCounter fast(s.units);
    const LiteralCounter literal(s.units);
    ASSERT_EQ(describe(back_stages(s, config, fast)), describe(back_stages(s, config, literal))) << "round " << round;
  }
}

// Units as any stage may hand them over, including punctuation-only units
// whose text joins the previous unit with no space in between; the counts
// from the first unit on, made in one walk, agree too.
TEST(GraphemeCounting, PrefixCountsMatchOnUnitsJoinedWithoutSpaces) {
  std::mt19937 rng(99);
  std::vector<std::string> pieces = kWords;
  pieces.insert(pieces.end(), kMarks.begin(), kMarks.end());
  for (int round = 0; round < 300; ++round) {
    std::vector<LexicalUnit> units(5 + rng() % 25);
    const bool with_hidden = round % 2 == 1;  // units that show nothing take the counter's other path
    for (auto& u : units) {
      if (with_hidden && rng() % 6 == 0) {
        u.set_pause_marks("、");  // never displayed
      } else if (rng() % 3 == 0) {
        u.set_trailing_punctuation(pieces[rng() % pieces.size()]);  // empty text: joined without a space
      } else {
        u.set_text(pieces[rng() % pieces.size()]);
        if (rng() % 4 == 0) u.trailing_punctuation() = kMarks[rng() % kMarks.size()];
      }
      u.set_space_before(rng() % 5 == 0);
    }
    const PrefixGraphemeCounter fast(units);
    const LiteralCounter literal(units);
    for (std::size_t a = 0; a < units.size(); ++a) {
      for (std::size_t b = a; b < units.size(); ++b) {
        ASSERT_EQ(fast.count(a, b), literal.count(a, b)) << "'" << join_unit_range(units, a, b) << "'";
      }
    }
    const auto prefix = prefix_grapheme_counts(units);
    // One entry more than there are units: entry 0 stands for no units, and entry b + 1 counts the
    // text of units 0 to b.
    ASSERT_EQ(prefix.size(), units.size() + 1);
    EXPECT_EQ(prefix[0], 0u);
    for (std::size_t b = 0; b < units.size(); ++b) {
      ASSERT_EQ(prefix[b + 1], literal.count(0, b)) << "'" << join_unit_range(units, 0, b) << "'";
    }
  }
}

// Subtracting two counts from the start of the text is not enough when a range begins inside a
// cluster. For क followed by a unit of virama and ष, the counts are 1 after the first unit and 1
// after the second, so the difference is 0, yet the second unit on its own counts 2.
TEST(GraphemeCounting, RangesStartingInsideAClusterOfTheWholeText) {
  auto punct_only = [](std::string trailing) {
    LexicalUnit u;
    u.set_trailing_punctuation(std::move(trailing));
    return u;
  };
  auto word = [](std::string text) {
    LexicalUnit u;
    u.set_text(std::move(text));
    return u;
  };
  struct Case {
    std::vector<LexicalUnit> units;
    // Both ends are included. In the third row units 1 to 2 give the virama, ष, the joining space
    // and x, hence 4.
    std::size_t a, b, expected;
  };
  const std::vector<Case> cases = {
      // Whole text "🇺🇸🇫": the range starts at the second flag letter and pairs it with the third.
      {{word("🇺"), punct_only("🇸🇫")}, 1, 1, 1},
      // Whole text "क्ष" is one conjunct; the range from the virama on is two clusters.
      {{word("क"), punct_only("्ष"), word("x")}, 1, 1, 2},
      {{word("क"), punct_only("्ष"), word("x")}, 1, 2, 4},
      // An emoji ZWJ sequence cut after the first person.
      {{word("👨"), punct_only("‍👩‍👧")}, 1, 1, 2},
  };
  for (const auto& c : cases) {
    const PrefixGraphemeCounter fast(c.units);
    EXPECT_EQ(fast.count(c.a, c.b), c.expected) << "'" << join_unit_range(c.units, c.a, c.b) << "'";
    EXPECT_EQ(LiteralCounter(c.units).count(c.a, c.b), c.expected);
  }
}

// Piece splitting as written: every cut weighs every candidate up to the
// latest cut, with each count taken from scratch.
std::vector<std::size_t> literal_split(std::size_t a, std::size_t b, std::size_t k,
                                       const std::vector<LexicalUnit>& units,
                                       const std::vector<BoundaryCandidate>& candidates, std::size_t cap) {
  const LiteralCounter count(units);
  // The least size wanted for the last piece, rounded up: a cap of 12 gives 3.6 and so 4.
  const std::size_t tail_min = static_cast<std::size_t>(std::ceil(static_cast<double>(cap) * 0.3));
  std::vector<std::size_t> cuts;
  for (std::size_t i = 0; i < k && a < b; ++i) {
    const std::size_t r = k - i;
    // The latest unit this cut may follow while leaving one unit for each later piece. With a = 0,
    // b = 5 and two cuts, the first may fall at 3 at the latest and the second at 4. For b < r the
    // subtraction would wrap, so 0 is used.
    const std::size_t w = b < r ? 0 : b - r;
    // Too few units remain for the cuts still wanted, so fewer than k are returned.
    if (w < a) break;
    std::optional<std::size_t> cut;
    std::tuple<std::size_t, std::size_t, std::uint8_t, std::uint64_t, std::size_t> best{};
    // Recomputed after each cut from what is left: r cuts make r + 1 pieces, so 60 clusters with
    // two cuts to go aim at 20 each.
    const double ideal = static_cast<double>(count.count(a, b)) / static_cast<double>(r + 1);
    for (const auto& c : candidates) {
      const std::size_t j = c.unit_index;
      if (j < a || j > w || has_hard_break(c)) continue;
      const std::size_t chars = count.count(a, j);
      const std::size_t tail = j == b ? 0 : count.count(j + 1, b);
      // Only the last cut fixes the final piece, so a short tail is penalised only there.
      const std::size_t shortfall = r == 1 && tail < tail_min ? tail_min - tail : 0;
      // Thousandths of a cluster, cut to a whole number: 7 clusters against an ideal of 19 / 3
      // give 666.
      const auto deviation = static_cast<std::uint64_t>(std::fabs(static_cast<double>(chars) - ideal) * 1000.0);
      // Compared from left to right, the smallest winning: clusters over the cap, shortfall of the
      // tail, rank, distance from the ideal, and last the distance from w. A cut that is 1 over
      // the cap therefore loses to one within it, whatever their ranks.
      std::tuple<std::size_t, std::size_t, std::uint8_t, std::uint64_t, std::size_t> key{
          chars > cap ? chars - cap : 0, shortfall, candidate_rank(c), deviation, w - j};
      // best starts as all zeros, which no key could beat, so the first usable candidate is taken
      // without comparing.
      if (!cut || key < best) {
        cut = j;
        best = key;
      }
    }
    // With no usable candidate the cut falls at w, so each round still moves a forward.
    cuts.push_back(cut.value_or(w));
    a = cuts.back() + 1;
  }
  return cuts;
}

TEST(GraphemeCounting, PieceSplittingStopsEarlyWithoutChangingTheCuts) {
  std::mt19937 rng(12);
  const std::vector<BreakKind> kinds = {BreakKind::SpeakerChange, BreakKind::SentenceEnd, BreakKind::Connective,
                                        BreakKind::ClausePunctuation, BreakKind::SoftPause};
  for (int round = 0; round < 400; ++round) {
    std::vector<LexicalUnit> units(3 + rng() % 40);
    for (auto& u : units) u.text() = kWords[rng() % kWords.size()];
    std::vector<BoundaryCandidate> candidates;
    for (std::size_t j = 0; j + 1 < units.size(); ++j) {
      BoundaryCandidate c{{}, static_cast<std::uint32_t>(j)};
      if (rng() % 4 == 0) c.kinds.push_back(kinds[rng() % kinds.size()]);
      if (rng() % 10 != 0) c.kinds.push_back(BreakKind::WordBoundary);
      candidates.push_back(c);
    }
    const PrefixGraphemeCounter counter(units);
    const UnitSpan span(units, candidates, counter);
    const std::size_t a = rng() % units.size();
    // b lies between a and the last unit; b == a leaves nothing to split and gives no cuts. k may
    // exceed the number of units, which exercises the early end.
    const std::size_t b = a + rng() % (units.size() - a);
    const std::size_t k = 1 + rng() % 8;
    const std::size_t chars = 2 + rng() % 20;
    ASSERT_EQ(split_span_into_pieces(a, b, k, span, 1, chars), literal_split(a, b, k, units, candidates, chars))
        << "round " << round;
  }
}

// Adding the two counts would be wrong where a cluster forms across the joint: the head 🇫 and the
// tail 🇷 count 1 each, but together they are a single flag and count 1.
TEST(GraphemeCounting, CountAfterAppendingMatchesCountingTheWhole) {
  std::mt19937 rng(7);
  std::vector<std::string> pieces = kWords;
  pieces.insert(pieces.end(), kMarks.begin(), kMarks.end());
  pieces.push_back(" ");
  for (int round = 0; round < 2000; ++round) {
    std::string head, tail;
    for (int i = 0; i < 4; ++i) head += pieces[rng() % pieces.size()];
    for (int i = 0; i < 3; ++i) tail += pieces[rng() % pieces.size()];
    ASSERT_EQ(grapheme_count_appended(head, grapheme_count(head), tail), grapheme_count(head + tail))
        << "'" << head << "' + '" << tail << "'";
  }
}

}  // namespace
