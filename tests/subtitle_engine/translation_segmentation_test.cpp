/*
 * Checks how untimed translated text is cut into cue texts, either by size or into a requested
 * number of pieces. The text is split into tokens with made-up times, the tokens become units, and
 * the gaps between units become break candidates from which the cuts are chosen. Where the engine
 * has a shorter route through these steps, the tests run the plain route on the same input and
 * demand equal results. Fixed tables then state the expected texts, and a random test holds the
 * cut search against a direct weighing of the gaps.
 */
#include "subtitle_engine/translation_segmentation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>

#include "subtitle_engine/align_to_count.hpp"
#include "subtitle_engine/boundary_candidates.hpp"
#include "subtitle_engine/cue_resolution.hpp"
#include "subtitle_engine/lexical_units.hpp"
#include "subtitle_engine/normalization.hpp"
#include "subtitle_engine/unicode_text.hpp"

using namespace tessaline::engine;

namespace {

// The text commands build units token by token; the stages one after the
// other must give the same units, field by field.
TEST(TranslationTokens, UnitsTokenByTokenMatchTheStagesInTurn) {
  struct Case {
    std::string text;
    std::optional<std::string> language;
  };
  // The rows put marks before, after, between and without words, because a mark has to be attached
  // to a neighbouring unit or stand as one. Others use scripts without spaces, or white space
  // beyond ASCII such as the no-break and the ideographic space.
  const std::vector<Case> cases = {
      {"Hello   world.", std::nullopt},
      {"( hello ) world , . ! (x) ((y)) ( ( z", std::nullopt},
      {". , leading marks then \"quoted words\" and 'single' ones...", std::nullopt},
      {"(", std::nullopt},
      {"我们今天去北京。然后呢？「好的」", std::nullopt},
      {"สวัสดีครับ นะ คะ ได้ ไหม ขอบคุณมาก", std::string("th")},
      {"今日は良い天気です、 そして 明日も。", std::string("ja")},
      {"mixed 中文 and English, (括号) end.", std::nullopt},
      {"a\u00A0b\u3000c  \t d\n e", std::nullopt},
  };
  for (const auto& c : cases) {
    SegmentationConfig config;
    config.source_language = c.language;
    const auto tokens = tokenize_translation_text(c.text, c.language);
    // This is the reference: the whole token list is normalised first and the units are built from
    // the result.
    const auto expected = build_lexical_units(normalize_tokens(tokens, config), config);
    const auto units = translation_units(c.text, config);
    // The loop below indexes `expected` by the size of `units`, so differing sizes must stop the
    // test here.
    ASSERT_EQ(units.size(), expected.size()) << c.text;
    for (std::size_t i = 0; i < units.size(); ++i) {
      const auto& u = units[i];
      const auto& e = expected[i];
      // The times are compared exactly, without a tolerance, so both routes must arrive at the
      // same double values.
      EXPECT_EQ(std::make_tuple(u.text(), u.leading_punctuation(), u.trailing_punctuation(), u.pause_marks(),
                                u.speaker(), u.start, u.end, u.outer_start, u.outer_end, u.space_before()),
                std::make_tuple(e.text(), e.leading_punctuation(), e.trailing_punctuation(), e.pause_marks(),
                                e.speaker(), e.start, e.end, e.outer_start, e.outer_end, e.space_before()))
          << c.text << " unit " << i;
    }
  }
}

// Alignment walks most texts a unit at a time instead of building the units;
// its texts and breaks must be those of the units and their candidates.
TEST(TranslationTokens, TextsAndBreaksMatchTheUnitsAndTheirCandidates) {
  // Order matters: the rounds that stay in spaced scripts leave out the last three entries, which
  // are the Chinese mark, the Chinese word and the Thai word. A new spaced word belongs before
  // them.
  const std::vector<std::string> words = {"a",        "because", "and", "Hello,", "world.", "(x)",  "((",   "(",
                                          ")",        "!",       "...", "\"q\"",  "so",     "why?", "é",    "e\u0301",
                                          "long-ish", ";",       "but", "x:y",    "[",      "。",   "中文", "ครับ"};
  const std::vector<std::string> spaces = {" ", "  ", "\t", "\u3000", "\n "};
  // The fixed seed repeats the same random numbers on a rerun, so a failing text can be met again.
  std::mt19937 rng(9);
  std::vector<std::string> texts = {"", "a", "( ( z", ". , leading marks", "a a a a", "(", "!!!"};
  for (int round = 0; round < 300; ++round) {
    // Most rounds stay in scripts written with spaces, the path that skips the units.
    const std::size_t vocabulary = round % 4 == 0 ? words.size() : words.size() - 3;
    std::string text;
    // Zero to 29 words are drawn, and white space follows each one, so a text may be empty and
    // otherwise ends in white space. Marks drawn next to each other stay apart and have to be
    // attached across that space.
    for (std::size_t n = rng() % 30; n-- > 0;) text += words[rng() % vocabulary] + spaces[rng() % spaces.size()];
    texts.push_back(text);
  }
  for (const std::optional<std::string>& language :
       {std::optional<std::string>(), std::optional<std::string>("ja"), std::optional<std::string>("zh"),
        std::optional<std::string>("th")}) {
    SegmentationConfig config;
    config.source_language = language;
    // Capped words leave gaps, so that pauses are among the breaks.
    config.max_word_duration_ms = language ? 0.0 : 20.0;
    // At the 10 ms a character seen in TimesGrowWithTheCharacters, "Hello," takes 60 ms; a cap of
    // 20 ms leaves a 40 ms gap, above the hard limit. "and" takes 30 ms and leaves 10 ms, which
    // lies between the two limits.
    config.soft_pause_ms = 5.0;
    config.hard_pause_ms = 30.0;
    for (const auto& text : texts) {
      auto units = translation_units(text, config);
      // The reference candidates come from fully built units, while the call below gets texts and
      // candidates from the text in one step.
      const auto candidates = find_boundary_candidates(units, config);
      const auto got = translation_texts_and_breaks(text, config);
      const std::string label = language.value_or("none") + " '" + text + "'";
      ASSERT_EQ(got.texts.size(), units.size()) << label;
      for (std::size_t i = 0; i < units.size(); ++i) {
        const auto& t = got.texts[i];
        const auto& u = units[i];
        const auto p = t.parts();
        EXPECT_EQ(std::make_tuple(p.leading, p.text, p.trailing, p.pause_marks, t.speaker(), t.space_before()),
                  std::make_tuple(u.leading_punctuation(), u.text(), u.trailing_punctuation(), u.pause_marks(),
                                  u.speaker(), u.space_before()))
            << label << " unit " << i;
      }
      ASSERT_EQ(got.candidates.size(), candidates.size()) << label;
      for (std::size_t i = 0; i < candidates.size(); ++i) {
        // `unit_index` names the unit before the gap, so both routes must list the same gaps in
        // the same order and with the same kinds.
        EXPECT_EQ(std::make_tuple(got.candidates[i].unit_index, got.candidates[i].kinds),
                  std::make_tuple(candidates[i].unit_index, candidates[i].kinds))
            << label << " gap " << i;
      }
    }
  }
}

TEST(TranslationTokens, TimesGrowWithTheCharacters) {
  auto tokens = tokenize_translation_text("Hello   world.", std::nullopt);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].token, "Hello");
  EXPECT_EQ(tokens[1].token, "world.");
  EXPECT_EQ(tokens[0].type, "word");
  EXPECT_EQ(tokens[1].type, "word");
  EXPECT_DOUBLE_EQ(tokens[0].start, 0.0);
  // Eleven characters other than white space share 0.11 s, so "Hello" gets 5/11 of it, or 0.05 s.
  // The expected value is written as a share times the total, not as a rounded decimal.
  EXPECT_DOUBLE_EQ(tokens[0].end, (5.0 / 11.0) * (0.01 * 11.0));
  // The three spaces between the words take no time, so the second word starts where the first
  // ends.
  EXPECT_DOUBLE_EQ(tokens[1].start, tokens[0].end);
  EXPECT_DOUBLE_EQ(tokens[1].end, (6.0 / 11.0) * (0.01 * 11.0) + tokens[0].end);
  EXPECT_FALSE(tokens[0].speaker_id || tokens[0].confidence || tokens[0].raw_type);

  struct Case {
    const char* text;
    std::optional<std::string> language;
    std::vector<std::string> tokens;
    std::vector<std::string> types;
  };
  // A token made up of marks is punctuation, while a mark attached to a word leaves it a word. The
  // language decides the splitting by its exact prefix: "ja-JP" splits the comma off, "JA" does
  // not and falls back to white space.
  const std::vector<Case> cases = {
      {"Wait ... ok", std::nullopt, {"Wait", "...", "ok"}, {"word", "punctuation", "word"}},
      {"「 ok", std::nullopt, {"「", "ok"}, {"punctuation", "word"}},
      {"3.5 km", std::nullopt, {"3.5", "km"}, {"word", "word"}},
      // One kana character switches the whole text to word boundaries.
      {"Hello, worldの", std::nullopt, {"Hello", ",", "world", "の"}, {"word", "punctuation", "word", "word"}},
      {"Hello, world", "ja-JP", {"Hello", ",", "world"}, {"word", "punctuation", "word"}},
      {"Hello, world", "JA", {"Hello,", "world"}, {"word", "word"}},
      {"我们今天去北京。",
       std::nullopt,
       {"我们", "今天", "去", "北京", "。"},
       {"word", "word", "word", "word", "punctuation"}},
      {" \t\n ", std::nullopt, {}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got, types;
    for (const auto& t : tokenize_translation_text(c.text, c.language)) {
      got.push_back(t.token);
      types.push_back(t.type);
    }
    EXPECT_EQ(got, c.tokens) << c.text;
    EXPECT_EQ(types, c.types) << c.text;
  }
}

TEST(TranslationSegmentation, CutsTextIntoCueSizedPieces) {
  EXPECT_EQ(segment_translation("  \n ", std::nullopt), std::vector<std::string>{});
  EXPECT_EQ(segment_translation("  short text  ", std::nullopt), std::vector<std::string>{"short text"});
  // Nothing but a spacing-free mark that normalisation keeps gives one cue of it.
  EXPECT_EQ(segment_translation("...", std::nullopt), std::vector<std::string>{"..."});

  const std::string long_text =
      "This translated sentence is much longer than one subtitle line can hold, so it has to be cut. "
      "And here is a second one.";
  auto pieces = segment_translation(long_text, std::nullopt);
  ASSERT_GT(pieces.size(), 1u);
  // Joining the pieces must give back the input, which proves that no word is lost, doubled or
  // moved. It works because the input has single spaces and no line breaks.
  std::string rejoined = join_texts(pieces);
  EXPECT_EQ(rejoined, long_text);
  // The default is one line of 42 characters, so a whole piece has to fit that width.
  for (const auto& p : pieces) EXPECT_LE(grapheme_count(p), 42u) << p;

  // maxCues has no effect here.
  SegmentationConfigInput with_target;
  with_target.max_cues = 1;
  EXPECT_EQ(segment_translation(long_text, with_target), pieces);

  // Lines of a cue come back joined with a line break.
  SegmentationConfigInput two_lines;
  // The text has 44 characters and two lines hold 40, so one cue is not enough. "one two three
  // four" takes 18, and adding " five" would make 23, so "five" moves to the second line. The
  // second cue fills its line with exactly 20.
  two_lines.max_lines = 2;
  two_lines.max_chars_per_line = 20;
  auto broken = segment_translation("one two three four five six seven eight nine", two_lines);
  EXPECT_EQ(broken, (std::vector<std::string>{"one two three four\nfive", "six seven eight nine"}));
}

TEST(TextJoining, JoinsWithSpacesExceptBesideNoSpaceScripts) {
  struct Case {
    std::vector<std::string> texts;
    std::string expected;
  };
  // Empty texts are skipped and leave no doubled separator. A run of line breaks counts as one
  // joint, which becomes a space, or nothing beside Chinese. A space already inside a text is
  // kept, so "a " and "b" end up with two.
  const std::vector<Case> cases = {
      {{"a", "b"}, "a b"},
      {{"你好", "世界"}, "你好世界"},
      {{"Hello", "世界"}, "Hello世界"},
      {{"", "", ""}, ""},
      {{}, ""},
      {{"", "a", "", "b"}, "a b"},
      {{"line one\nline two", "next"}, "line one line two next"},
      {{"one\r\ntwo\n", "three"}, "one two three"},
      {{"第一\n第二", "x"}, "第一第二x"},
      {{"a\n\nb"}, "a b"},
      {{"a ", "b"}, "a  b"},
  };
  for (const auto& c : cases) EXPECT_EQ(join_texts(c.texts), c.expected) << c.expected;
}

TEST(AlignToCount, CutsIntoTheRequestedNumberOfPieces) {
  // With 100 characters a line, no piece in these rows can overflow, so break strength and
  // evenness decide.
  SegmentationConfigInput roomy;
  roomy.max_chars_per_line = 100;
  struct Case {
    const char* name;
    std::string text;
    std::uint64_t count;
    std::optional<SegmentationConfigInput> config;
    std::vector<std::string> expected;
  };
  // The count is not a promise: with too few units the text comes back as one piece, and no empty
  // pieces are added. In the "sentence end" row the cut after "Yes." lies at 4 of 26 characters,
  // while the cut after "think" at 12 is far nearer the ideal 13, yet the stronger break wins.
  const std::vector<Case> cases = {
      {"empty text", "   ", 3, std::nullopt, {}},
      {"count zero", "one two", 0, std::nullopt, {}},
      {"count one collapses spaces", " one   two\tthree ", 1, std::nullopt, {"one two three"}},
      {"fewer units than the count", "one two", 5, std::nullopt, {"one two"}},
      {"even shares", "one two three four", 2, roomy, {"one two", "three four"}},
      {"one piece per word", "one two three", 3, std::nullopt, {"one", "two", "three"}},
      {"sentence end beats evenness", "Yes. I think that is right", 2, roomy, {"Yes.", "I think that is right"}},
      // 我们|今天|去|北京|看看: 4 and 5 clusters are equally near 4.5; the later cut is nearer the last gap.
      {"Chinese", "我们今天去北京看看", 2, std::nullopt, {"我们今天去", "北京看看"}},
      {"only marks", "!!!", 2, std::nullopt, {"!!!"}},
  };
  for (const auto& c : cases) EXPECT_EQ(align_to_count(c.text, c.count, c.config), c.expected) << c.name;
}

TEST(AlignToCount, CapacityOutranksBreakStrength) {
  // Capacity 12: cutting at the full stop would leave 23 clusters for one piece.
  SegmentationConfigInput tight;
  tight.max_chars_per_line = 12;
  auto pieces = align_to_count("Hi. this and that and more", 2, tight);
  // Cutting after the first "and" puts 12 characters before the cut and 14 after it, an overflow
  // of 2. The full stop would overflow by 11. With room for 100 neither overflows, and the
  // sentence end wins below.
  EXPECT_EQ(pieces, (std::vector<std::string>{"Hi. this and", "that and more"}));
  SegmentationConfigInput roomy;
  roomy.max_chars_per_line = 100;
  EXPECT_EQ(align_to_count("Hi. this and that and more", 2, roomy),
            (std::vector<std::string>{"Hi.", "this and that and more"}));
}

}  // namespace

namespace {

// The cut search of alignment as written: every gap of lo..hi weighed in turn.
std::size_t literal_cut(const std::vector<std::uint64_t>& P, const std::vector<BoundaryCandidate>& candidates,
                        const AlignCutSearch::Limits& lim) {
  // The counts are unsigned, so a plain subtraction would wrap to a huge value; this one stops at
  // zero.
  auto sat = [](std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; };
  // The distance from the ideal is kept in whole thousandths: 4 characters against an ideal of 4.5
  // give 500. Values from 2^64 up are capped first, because converting them to the integer type is
  // undefined.
  auto dev = [&](std::uint64_t chars) {
    const double v = std::fabs(static_cast<double>(chars) - lim.ideal) * 1000.0;
    return v >= 18446744073709551616.0 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(v);
  };
  std::optional<std::size_t> cut;
  std::tuple<std::uint64_t, std::uint8_t, std::uint64_t, std::size_t> best{};
  for (const auto& c : candidates) {
    const std::size_t j = c.unit_index;
    if (j < lim.lo || j > lim.hi || has_hard_break(c)) continue;
    // The smallest key wins, and its parts are compared in turn: characters over capacity on both
    // sides of the cut, break rank, distance from the ideal, and last the distance to `hi`, which
    // favours the later gap. `P[j + 1]` counts the characters up to and including unit j.
    std::tuple<std::uint64_t, std::uint8_t, std::uint64_t, std::size_t> key{
        sat(sat(P[j + 1], lim.prev_chars), lim.capacity) + sat(sat(lim.total, P[j + 1]), lim.rest_capacity),
        candidate_rank(c), dev(P[j + 1]), lim.hi - j};
    // The gap is part of the key and occurs once in the list, so no two keys tie and a shuffled
    // list gives the same cut.
    if (!cut || key < best) {
      cut = j;
      best = key;
    }
  }
  if (cut) return *cut;
  // With no candidate left, the gap nearest the ideal is taken, hard breaks included. The strict
  // comparison keeps the earlier of two equally near gaps, the opposite of the preference for
  // later gaps above.
  std::size_t nearest = lim.lo;
  for (std::size_t g = lim.lo; g <= lim.hi; ++g) {
    if (dev(P[g + 1]) < dev(P[nearest + 1])) nearest = g;
  }
  return nearest;
}

TEST(AlignToCount, CutSearchMatchesWeighingEveryGap) {
  std::mt19937 rng(31);
  const std::vector<BreakKind> kinds = {BreakKind::HardPause, BreakKind::SentenceEnd, BreakKind::Connective,
                                        BreakKind::ClausePunctuation, BreakKind::SoftPause};
  for (int round = 0; round < 5000; ++round) {
    // Small steps and mostly hard breaks in some rounds, so that equal counts,
    // ties around the ideal and the fallback over all gaps all occur.
    const bool small_steps = round % 2 == 0;
    const bool mostly_hard = round % 3 == 0;
    // Two to 31 units give at least one gap, which the remainders by `n - 1` below need to avoid
    // dividing by zero.
    const std::size_t n = 2 + rng() % 30;
    std::vector<std::uint64_t> P(n + 1, 0);
    for (std::size_t k = 1; k <= n; ++k)
      P[k] = P[k - 1] + (small_steps ? rng() % 3 : (rng() % 5 == 0 ? 0 : 1 + rng() % 6));
    std::vector<BoundaryCandidate> candidates;
    for (std::size_t j = 0; j + 1 < n; ++j) {
      BoundaryCandidate c{{}, static_cast<std::uint32_t>(j)};
      if (mostly_hard && rng() % 5 != 0) c.kinds.push_back(BreakKind::HardPause);
      if (rng() % 3 == 0) c.kinds.push_back(kinds[rng() % kinds.size()]);
      // A candidate may end up with no kind at all, or with the same kind twice; the search has to
      // cope with both.
      if (rng() % 6 != 0) c.kinds.push_back(BreakKind::WordBoundary);
      candidates.push_back(c);
    }
    // Out of gap order the search finds candidates through a table instead of by index.
    if (round % 4 == 1) std::shuffle(candidates.begin(), candidates.end(), rng);
    AlignCutSearch::Limits lim{};
    lim.lo = rng() % (n - 1);
    // `hi` lies between `lo` and the last gap, n - 2, so the range is never empty and `P[hi + 1]`
    // stays inside the table.
    lim.hi = lim.lo + rng() % (n - 1 - lim.lo);
    lim.prev_chars = lim.lo == 0 ? 0 : P[lim.lo];
    lim.total = P[n];
    // Half values put two neighbouring counts equally far away, such as 4 and 5 around 4.5. Adding
    // 1 to the divisor keeps it above zero when all units are empty.
    lim.ideal = static_cast<double>(rng() % (P[n] + 1)) + (rng() % 2 ? 0.5 : 0.0);
    // The largest value stands for no limit, as nothing can exceed it.
    lim.capacity = rng() % 4 == 0 ? std::numeric_limits<std::uint64_t>::max() : 1 + rng() % (small_steps ? 6 : 20);
    lim.rest_capacity = rng() % 4 == 0 ? std::numeric_limits<std::uint64_t>::max() : rng() % (small_steps ? 20 : 60);
    const AlignCutSearch search(P, candidates);
    // `choose` gives no value when no candidate qualifies, and `nearest` then decides. Its
    // argument is evaluated either way, so `nearest` runs in every round.
    std::size_t got = search.choose(lim).value_or(search.nearest(lim.lo, lim.hi, lim.ideal));
    ASSERT_EQ(got, literal_cut(P, candidates, lim)) << "round " << round;
  }
}

}  // namespace
