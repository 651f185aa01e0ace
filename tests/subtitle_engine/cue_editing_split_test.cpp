// Splitting a cue at the caret: checks, text cut, frame snapping and timing by word tokens.
#include "subtitle_engine/cue_editing_split.hpp"

#include <gtest/gtest.h>

#include <set>

#include "subtitle_engine/cue_editing.hpp"
#include "subtitle_engine/cue_editing_fixture.hpp"

using namespace tessaline;
using namespace tessaline::testing;
using engine::TimedTokenInput;

namespace {

using Tokens = std::optional<std::vector<TimedTokenInput>>;

// Times are seconds on the timeline, not offsets from a cue: a cue starting at 10 s is matched by
// words from 10 s on.
TimedTokenInput word(std::string text, double start, double end) {
  return TimedTokenInput{std::move(text), "word", start, end, std::nullopt, std::nullopt, std::nullopt};
}
// Punctuation has no length of its own: it starts and ends at the same moment, so it adds
// characters to a unit but no time.
TimedTokenInput mark(std::string text, double at) {
  return TimedTokenInput{std::move(text), "punctuation", at, at, std::nullopt, std::nullopt, std::nullopt};
}
TimedTokenInput space(double at) {
  return TimedTokenInput{" ", "spacing", at, at, std::nullopt, std::nullopt, std::nullopt};
}

// The offset of the cut from the target's start, or the refusal's reason.
struct Cut {
  // Empty when the split was refused, so tests must check it before dereferencing.
  std::optional<double> offset;
  std::optional<std::string> reason;
};

// The target is alone in the list, so after a split its second part is at index 1, and that part's
// start is the moment of the cut.
Cut cut_of(const TextElementInput& target, std::int32_t caret, double frame, Tokens tokens = std::nullopt) {
  auto result = split_cue_at_caret({target}, target.id, caret, frame, std::move(tokens));
  if (!result.ok) return {std::nullopt, result.reason};
  return {result.elements[1].start_time - target.start_time, std::nullopt};
}

}  // namespace

// Caret checks come before duration checks: a cue of zero length with the caret at 0 reports
// boundary_caret.
TEST(SplitCueAtCaret, RefusesCaretsAndDurationsThatCannotSplit) {
  struct Case {
    const char* what;
    std::string content;
    // A cue of exactly two frames (1.0 s at 0.5) is already refused. Without a frame grid a tiny
    // tolerance still applies: 0.0000015 s halved puts the cut 0.00000075 s from either end, which
    // counts as no split.
    double duration, frame;
    std::int32_t caret;
    std::string reason;
  } cases[] = {
      {"no caret", "Hello", 2.0, 0.0, -1, "invalid_caret"},
      {"caret at the start", "Hello", 2.0, 0.0, 0, "boundary_caret"},
      {"caret at the end", "Hello", 2.0, 0.0, 5, "boundary_caret"},
      {"caret beyond the end", "Hello", 2.0, 0.0, 2147483647, "boundary_caret"},
      {"end counted in characters, not bytes", "héllo", 2.0, 0.0, 5, "boundary_caret"},
      {"empty text", "", 2.0, 0.0, 0, "boundary_caret"},
      {"empty text, later caret", "", 2.0, 0.0, 3, "boundary_caret"},
      {"caret checked before duration", "Hello", 0.0, 0.5, 0, "boundary_caret"},
      {"two frames do not fit", "ab", 1.0, 0.5, 1, "insufficient_duration"},
      {"negative duration", "ab", -1.0, 0.0, 1, "insufficient_duration"},
      {"cut within tolerance of the start", "ab", 0.0000015, 0.0, 1, "insufficient_duration"},
  };
  for (const auto& c : cases) {
    auto target = cue("T", 3.0, c.duration, c.content);
    // Z at 9 s is passed ahead of T at 3 s, so the expected order T, Z shows that the list is
    // returned sorted by start time even on a refusal.
    auto result = split_cue_at_caret({cue("Z", 9.0, 1.0, "z"), target}, "T", c.caret, c.frame, std::nullopt);
    EXPECT_FALSE(result.ok) << c.what;
    EXPECT_EQ(result.reason, c.reason) << c.what;
    EXPECT_EQ(result.next_selected_element_id, "T") << c.what;
    EXPECT_EQ(ids(result.elements), (std::vector<std::string>{"T", "Z"})) << c.what;
    EXPECT_EQ(result.elements[0].content, c.content) << c.what;
  }
}

// The two parts joined together give back the original text, with any space at the cut staying on
// its own side. The waving hand is two scalar values, so its caret 3 falls after the space.
TEST(SplitCueAtCaret, CutsTheTextAtCharactersWithoutTrimming) {
  struct Case {
    std::string content;
    std::int32_t caret;
    std::string first, second;
  } cases[] = {
      {"Hello world", 6, "Hello ", "world"},
      {"Hello world", 5, "Hello", " world"},
      {"Hello world", 10, "Hello worl", "d"},
      {"café au lait", 5, "café ", "au lait"},
      // The caret counts scalar values: the emoji is one character here (two in UTF-16).
      {"😀 hi there", 2, "😀 ", "hi there"},
      {"👋🏽 hello", 3, "👋🏽 ", "hello"},
      {"日本語です", 3, "日本語", "です"},
  };
  for (const auto& c : cases) {
    auto result = split_cue_at_caret({cue("T", 0.0, 2.0, c.content)}, "T", c.caret, 0.0, std::nullopt);
    ASSERT_TRUE(result.ok) << c.content;
    EXPECT_EQ(contents(result.elements), (std::vector<std::string>{c.first, c.second})) << c.content;
  }
}

// The first part keeps the target's id, while the second gets a new one and becomes the selected
// cue.
TEST(SplitCueAtCaret, PartsKeepTheTargetsFieldsAndTheNewPartGetsAFreshId) {
  auto target = cue("T", 10.0, 2.0, "abcd", "g7");
  auto before = cue("A", 0.0, 1.0, "a");
  auto after = cue("Z", 20.0, 1.0, "z");
  // The list is passed out of order, so the result must be sorted as well as split: A, both parts
  // of T, then Z. Caret 1 of 4 characters over 2 s cuts at 0.5 s, giving 10 to 10.5 and 10.5 to
  // 12.
  auto result = split_cue_at_caret({after, target, before}, "T", 1, 0.0, std::nullopt);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.reason, std::nullopt);
  ASSERT_EQ(result.elements.size(), 4u);
  const auto& first = result.elements[1];
  const auto& second = result.elements[2];
  EXPECT_EQ(result.elements[0].id, "A");
  EXPECT_EQ(result.elements[3].id, "Z");
  EXPECT_EQ(first.id, "T");
  EXPECT_EQ(first.start_time, 10.0);
  EXPECT_EQ(first.duration, 0.5);
  EXPECT_EQ(second.start_time, 10.5);
  EXPECT_EQ(second.duration, 1.5);
  EXPECT_TRUE(carries_style_of(first, target));
  EXPECT_TRUE(carries_style_of(second, target)) << "same sentence and clause group";
  EXPECT_TRUE(is_v4_uuid(second.id)) << second.id;
  EXPECT_EQ(result.next_selected_element_id, second.id);

  std::set<std::string> drawn;
  // The same cue is split 20 times, and the set reaches 20 only if no id repeats, which rules out
  // an id derived from the input.
  for (int i = 0; i < 20; ++i) drawn.insert(split_cue_at_caret({target}, "T", 1, 0.0, std::nullopt).elements[1].id);
  EXPECT_EQ(drawn.size(), 20u);
}

// The offset is duration times caret over length, rounded to the nearest frame, then held between
// one frame and the duration less one frame. Caret 3 of 8 over 1 s gives 0.375, or 1.5 frames of
// 0.25, which rounds to 2 frames, 0.5. Caret 9 of 10 gives 0.9, rounds to 1.0 and is lowered to
// 0.75.
TEST(SplitCueAtCaret, ProportionalTimeSnappedToFramesAndKeptAFrameFromEachEnd) {
  struct Case {
    const char* what;
    std::string content;
    double duration, frame;
    std::int32_t caret;
    double offset;
  } cases[] = {
      {"one character of four, no frame grid", "abcd", 2.0, 0.0, 1, 0.5},
      {"0.5 snaps down to one 0.4 frame", "ab", 1.0, 0.4, 1, 0.4},
      {"whole frames stay", "ab", 2.0, 0.04, 1, 1.0},
      {"a half frame rounds away from zero", "abcdefgh", 1.0, 0.25, 3, 0.5},
      {"snapped to zero, raised to one frame", "abcdefghij", 1.0, 0.25, 1, 0.25},
      {"snapped to the end, lowered one frame", "abcdefghij", 1.0, 0.25, 9, 0.75},
      {"negative frame length means no grid", "abcdefghij", 1.0, -0.25, 1, 0.1},
  };
  for (const auto& c : cases) {
    auto cut = cut_of(cue("T", 4.0, c.duration, c.content), c.caret, c.frame);
    ASSERT_TRUE(cut.offset) << c.what << ": " << cut.reason.value_or("");
    EXPECT_NEAR(*cut.offset, c.offset, 1e-9) << c.what;
  }
}

// Spaces carry no weight. In "one two", caret 5 has four visible characters before it, so it lies
// one third into "two", which runs from 1.0 to 2.0 s after the cue's start: 1.333 s, or 33 frames
// of 0.04, 1.32. Tokens that cannot be used lead to the proportional time, not to a refusal.
TEST(SplitCueAtCaret, TimedByWordTokensWhenTheyCoverTheCue) {
  const Tokens one_two = std::vector<TimedTokenInput>{word("one", 10.0, 10.5), space(10.5), word("two", 11.0, 12.0)};
  const auto target = cue("T", 10.0, 2.0, "one two");
  struct Case {
    const char* what;
    TextElementInput target;
    std::int32_t caret;
    double frame;
    Tokens tokens;
    // In the row where a token runs past the cue, "two" spans 10.4 to 13.0, so a third of it lands
    // near 11.27, after the cue's end at 11. The limit of one frame before the end then gives
    // 0.96.
    double offset;
  } cases[] = {
      {"caret between units maps to the earlier unit's end", target, 4, 0.0, one_two, 0.5},
      {"caret inside a unit interpolates over its own span", target, 5, 0.0, one_two, 1.0 + 1.0 / 3.0},
      {"token time is snapped to frames", target, 5, 0.04, one_two, 1.32},
      {"no tokens: proportional", target, 4, 0.0, std::nullopt, 2.0 * 4 / 7},
      {"empty token list: proportional", target, 4, 0.0, std::vector<TimedTokenInput>{}, 2.0 * 4 / 7},
      {"tokens outside the cue: proportional", target, 4, 0.0,
       std::vector<TimedTokenInput>{word("one", 20.0, 20.5), word("two", 21.0, 22.0)}, 2.0 * 4 / 7},
      {"one visible character: proportional", cue("T", 10.0, 2.0, "a "), 1, 0.0, one_two, 1.0},
      {"attached punctuation weighs with its word", cue("T", 0.0, 4.0, "Hello, world."), 7, 0.0,
       std::vector<TimedTokenInput>{word("Hello", 0.0, 1.0), mark(",", 1.0), word("world", 2.0, 3.0), mark(".", 3.0)},
       1.0},
      {"token time past the cue's end, then a frame before it", cue("T", 10.0, 1.0, "one two"), 5, 0.04,
       std::vector<TimedTokenInput>{word("one", 8.0, 10.2), word("two", 10.4, 13.0)}, 0.96},
      {"token time before the cue's start, then a frame after it", cue("T", 10.0, 1.0, "one two"), 4, 0.04,
       std::vector<TimedTokenInput>{word("one", 9.0, 10.0), word("two", 10.5, 12.0)}, 0.04},
  };
  for (const auto& c : cases) {
    auto cut = cut_of(c.target, c.caret, c.frame, c.tokens);
    ASSERT_TRUE(cut.offset) << c.what << ": " << cut.reason.value_or("");
    EXPECT_NEAR(*cut.offset, c.offset, 1e-9) << c.what;
  }
}

TEST(SplitCueAtCaret, TimesAgainstAWholeTrackOf60000Tokens) {
  // Word i is "ab" from 0.5 i to 0.5 i + 0.4; the cue holds words 1000 to 1003.
  std::vector<TimedTokenInput> tokens;
  tokens.reserve(60000);
  for (int i = 0; i < 60000; ++i) tokens.push_back(word("ab", 0.5 * i, 0.5 * i + 0.4));
  // The cue ends at 501.95, between the end of word 1003 (501.9) and the start of word 1004
  // (502.0), so the words around these four stay outside it.
  const auto target = cue("T", 500.0, 1.95, "ab ab ab ab");

  // Caret 6 has four visible characters before it, the first two words, so the cut falls at the
  // end of word 1001: 500.5 + 0.4 = 500.9. By proportion it would be 1.95 * 6 / 11, about 1.06 s
  // in.
  auto result = split_cue_at_caret({cue("A", 0, 1, "x"), target, cue("Z", 600, 1, "z")}, "T", 6, 0.0, tokens);
  ASSERT_TRUE(result.ok) << result.reason.value_or("");
  EXPECT_EQ(contents(result.elements), (std::vector<std::string>{"x", "ab ab ", "ab ab", "z"}));
  EXPECT_NEAR(result.elements[2].start_time, 500.9, 1e-9) << "the end of word 1001, not the proportional 501.06";
}

// An empty answer is what makes the split use proportional time. Carets 0 and 7 are tested
// directly here because the split refuses them before it needs a time.
TEST(CaretTimeFromTokens, GivesNoTimeWhenTheTokensCannotPlaceTheCaret) {
  const auto target = cue("T", 10.0, 2.0, "one two");
  const std::vector<TimedTokenInput> covering = {word("one", 10.0, 10.5), word("two", 11.0, 12.0)};
  EXPECT_EQ(caret_time_from_tokens(target, 4, std::nullopt), std::nullopt);
  EXPECT_EQ(caret_time_from_tokens(target, 4, std::vector<TimedTokenInput>{}), std::nullopt);
  EXPECT_EQ(caret_time_from_tokens(target, 0, covering), std::nullopt) << "no visible character before the caret";
  EXPECT_EQ(caret_time_from_tokens(target, 7, covering), std::nullopt) << "every visible character before the caret";
  EXPECT_EQ(caret_time_from_tokens(cue("T", 10.0, 2.0, "o"), 1, covering), std::nullopt);
  EXPECT_EQ(caret_time_from_tokens(target, 4, std::vector<TimedTokenInput>{word("x", 10.0, 12.0)}), std::nullopt)
      << "a single unit weighs less than 2";
  // The same tokens and caret do give a time when nothing is wrong, so the empty answers above
  // come from the changed input. The time is an offset from the cue's start, 0.5 and not 10.5.
  EXPECT_EQ(caret_time_from_tokens(target, 4, covering), 0.5);
}
