/*
 * Checks how normalize_tokens turns timed input tokens into cleaned ones, along with two functions
 * that classify and count characters. Each table row pairs raw tokens and a configuration with an
 * expected string; run_cases normalizes the row, renders the result through describe and compares
 * the two strings. The tables go from filtering and time repair to duration limits, splitting
 * marks off words, and Thai pause marks. Speakers do not show in the rendered string, so they are
 * checked on the returned tokens directly.
 */
#include "subtitle_engine/normalization.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace tessaline::engine;

namespace {

TimedTokenInput tok(std::string text, std::string type, double start, double end,
                    std::optional<std::string> speaker = std::nullopt) {
  return {std::move(text), std::move(type), start, end, std::move(speaker), std::nullopt, std::nullopt};
}
TimedTokenInput word(std::string text, double start, double end) { return tok(std::move(text), "word", start, end); }

// A compact picture of the output: text[start,end] with p for punctuation and m for a pause mark.
std::string describe(const std::vector<NormalizedToken>& tokens) {
  // The stream prints six significant digits by default, so tiny rounding errors in the times
  // disappear and 1.0 shows as 1. A space follows every token, so a non-empty expected string must
  // end in one too.
  std::ostringstream out;
  for (const auto& t : tokens) {
    out << t.text << '[' << t.start << ',' << t.end << ']';
    if (t.is_punctuation) out << 'p';
    if (t.is_pause_mark) out << 'm';
    out << ' ';
  }
  return out.str();
}

SegmentationConfig config_with(std::optional<std::string> language = std::nullopt, double max_word_ms = 2000.0) {
  SegmentationConfig c;
  c.source_language = std::move(language);
  c.max_word_duration_ms = max_word_ms;
  return c;
}

struct Case {
  const char* name;
  std::vector<TimedTokenInput> input;
  SegmentationConfig config;
  std::string expected;
};

void run_cases(const std::vector<Case>& cases) {
  // A failing row does not stop the later ones, and its name is printed to tell which row it was.
  for (const auto& c : cases) EXPECT_EQ(describe(normalize_tokens(c.input, c.config)), c.expected) << c.name;
}

}  // namespace

TEST(NormalizeTokens, KeepsOnlyKnownTypesTrimmedWithFiniteOrderedTimes) {
  const double inf = std::numeric_limits<double>::infinity();
  // Types match by exact case, so "Word" and "WORD" are dropped like any unknown type. Trimming
  // covers the ideographic space U+3000 as well as ASCII blanks. An end before the start is raised
  // to the start, so 2 to 1 becomes [2,2].
  run_cases({
      {"empty", {}, config_with(), ""},
      {"unknown types and spacing outside Thai",
       {tok("a", "Word", 0, 1), tok("b", "WORD", 0, 1), tok("c", "filler", 0, 1), tok(" ", "spacing", 0, 1),
        word("d", 1, 1.5)},
       config_with(),
       "d[1,1.5] "},
      {"blank word dropped, padded word trimmed",
       {word(" \t\u3000", 0, 1), word(" hi ", 1, 1.5)},
       config_with(),
       "hi[1,1.5] "},
      {"non-finite times dropped",
       {word("a", inf, 1), word("b", 0, std::nan("")), word("c", 2, 2.5)},
       config_with(),
       "c[2,2.5] "},
      {"negative start raised to zero", {word("a", -0.4, 0.3)}, config_with(), "a[0,0.3] "},
      // A word is kept with no duration rather than lost.
      {"end before start", {word("a", 2, 1), tok("!", "punctuation", 3, 2.5)}, config_with(), "a[2,2] ![3,3]p "},
      {"punctuation text kept whole", {tok("abc", "punctuation", 0, 1)}, config_with(), "abc[0,1]p "},
  });
}

TEST(NormalizeTokens, CapsWordDurationsAndClipsToTheNextStart) {
  // The allowed duration grows with the text between a floor of 1500 ms and the configured
  // maximum. Four Chinese characters at 350 ms make 1400 ms, and the expected end of 1.6 s shows
  // 200 ms on top. Clipping looks at the start of the next input token: a blank word at 0.4 still
  // cuts "a" to [0,0.4] although it is itself dropped, while a spacing token at 0.4 does not.
  run_cases({
      {"latin budget raised to 1500 ms", {word("hello", 0, 5)}, config_with(), "hello[0,1.5] "},
      {"long word hits the 2000 ms setting",
       {word("abcdefghijklmnopqrst", 0, 5)},
       config_with(),
       "abcdefghijklmnopqrst[0,2] "},
      {"no-space word uses 350 ms a character", {word("今天天气", 0, 3)}, config_with(), "今天天气[0,1.6] "},
      {"punctuation is capped too", {tok("...", "punctuation", 0, 9)}, config_with(), "...[0,1.5]p "},
      {"clipped to the next start inside its span",
       {word("a", 0, 1), word("b", 0.6, 0.9)},
       config_with(),
       "a[0,0.6] b[0.6,0.9] "},
      {"a next start before its own start is ignored",
       {word("a", 1, 1.2), word("b", 0.5, 0.9)},
       config_with(),
       "a[1,1.2] b[0.5,0.9] "},
      {"a dropped later token still clips",
       {word("a", 0, 1), word(" ", 0.4, 0.5), word("c", 2, 2.5)},
       config_with(),
       "a[0,0.4] c[2,2.5] "},
      {"spacing does not clip",
       {word("a", 0, 1), tok(" ", "spacing", 0.4, 0.5), word("c", 2, 2.5)},
       config_with(),
       "a[0,1] c[2,2.5] "},
      // Same start: the first word is clipped to nothing but kept.
      {"same start keeps both words", {word("a", 1, 1.5), word("b", 1, 1.4)}, config_with(), "a[1,1] b[1,1.4] "},
      {"setting 0 switches cap and clipping off",
       {word("hello", 0, 5), word("b", 0.5, 6)},
       config_with({}, 0.0),
       "hello[0,5] b[0.5,6] "},
      {"setting below the budget", {word("hello", 0, 5)}, config_with({}, 700.0), "hello[0,0.7] "},
  });
}

TEST(NormalizeTokens, SplitsBracketsAndMarksOffWords) {
  // The word keeps its full span, and marks split off it get no duration: leading ones sit at its
  // start, trailing ones at its end, joined in one token. So "(hello)," over 1 to 2 gives "(" at 1
  // and ")," at 2. Text made only of marks is not split and keeps its span.
  run_cases({
      {"brackets and marks", {word("(hello),", 1, 2)}, config_with(), "([1,1]p hello[1,2] ),[2,2]p "},
      {"only marks", {word("...", 0, 1)}, config_with(), "...[0,1]p "},
      {"guillemets both ways", {word("«»", 0, 1)}, config_with(), "«»[0,1]p "},
      {"leading quote stays, trailing quote splits",
       {word("\"quoted\"", 0, 1)},
       config_with(),
       "\"quoted[0,1] \"[1,1]p "},
      {"wide forms", {word("「你好」。", 0, 1)}, config_with(), "「[0,0]p 你好[0,1] 」。[1,1]p "},
      {"inner marks stay", {word("3.5", 0, 1), word("don't", 1, 2)}, config_with(), "3.5[0,1] don't[1,2] "},
  });
}

TEST(NormalizeTokens, TurnsThaiSpacesIntoPauseMarks) {
  const auto thai = config_with("th");
  // The pause runs from the end of the previous word to the spacing token: 0.5 to 0.9 is enough
  // for a full stop, 0.5 to 0.6 is not. In the third row the words alone last 0.9 s by the second
  // space, and the two 0.1 s pauses bring the time to 1.1 s, hence the full stop. The count then
  // starts again, so the last space gives a comma.
  run_cases({
      {"long pause gives a full stop",
       {word("ก", 0, 0.5), tok(" ", "spacing", 0.9, 1.0), word("ข", 1.0, 1.3)},
       thai,
       "ก[0,0.5] 。[0.9,1]pm ข[1,1.3] "},
      {"short pause adds to the clock",
       {word("ก", 0, 0.5), tok(" ", "spacing", 0.6, 0.6), word("ข", 0.6, 1.3)},
       thai,
       "ก[0,0.5] 、[0.6,0.6]pm ข[0.6,1.3] "},
      {"a second of speech gives a full stop",
       {word("ก", 0, 0.5), tok(" ", "spacing", 0.6, 0.6), word("ข", 0.6, 1.0), tok(" ", "spacing", 1.1, 1.1),
        word("ค", 1.1, 1.3), tok(" ", "spacing", 1.4, 1.4)},
       thai,
       "ก[0,0.5] 、[0.6,0.6]pm ข[0.6,1] 。[1.1,1.1]pm ค[1.1,1.3] 、[1.4,1.4]pm "},
      {"a non-blank spacing token is dropped", {word("ก", 0, 0.5), tok("x", "spacing", 0.9, 1.0)}, thai, "ก[0,0.5] "},
      {"a leading space has no pause", {tok(" ", "spacing", 0.5, 0.4)}, thai, "、[0.5,0.5]pm "},
      {"th-TH and thai select Thai", {tok(" ", "spacing", 0, 0)}, config_with("th-TH"), "、[0,0]pm "},
      {"TH does not", {tok(" ", "spacing", 0, 0)}, config_with("TH"), ""},
  });
  auto eager = config_with("thai");
  // With a threshold of 0 even a space without any pause reaches it, so the input that gave a
  // comma for th-TH gives a full stop here.
  eager.soft_pause_ms = 0;
  run_cases({{"soft pause at or below zero", {tok(" ", "spacing", 0, 0)}, eager, "。[0,0]pm "}});
}

TEST(NormalizeTokens, TrimsSpeakersAndCarriesThemToEveryPart) {
  // "(a)" splits into three tokens, so three inputs give five outputs. A speaker of blanks only
  // counts as no speaker.
  auto out = normalize_tokens({tok("(a)", "word", 0, 1, " S1 "), tok("b", "word", 1, 2, " \t"), tok("c", "word", 2, 3)},
                              config_with());
  ASSERT_EQ(out.size(), 5u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(out[i].speaker, "S1");
  EXPECT_FALSE(out[3].speaker);
  EXPECT_FALSE(out[4].speaker);
}

TEST(CharacterTables, NoSpaceRangesAndVisibleCounts) {
  struct Row {
    char32_t c;
    bool no_space;
  };
  // The hexadecimal rows sit at the edges of ranges, such as 0x0DFF just outside and 0x0E00 just
  // inside. Hangul and the fullwidth comma do not count as no-space characters, but the
  // ideographic space and comma do.
  const Row rows[] = {
      {U'a', false},    {U'ก', true},    {U'ລ', true},    {U'你', true},  {U'あ', true},  {U'カ', true},
      {U'ｶ', true},     {U'　', true},   {U'、', true},   {U'한', false}, {U'，', false}, {U'（', false},
      {0x20000, false}, {0x0DFF, false}, {0x0E00, true},  {0x0EFF, true}, {0x9FFF, true}, {0xA000, true},
      {0xA4D0, false},  {0xF900, true},  {0xFF64, false}, {0xFF65, true}, {0xFF9F, true}, {0xFFA0, false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(is_no_space_char(row.c), row.no_space) << std::hex << static_cast<std::uint32_t>(row.c);

  EXPECT_EQ(count_visible_chars(""), 0u);
  EXPECT_EQ(count_visible_chars(" \t\u00a0\u3000"), 0u);
  // The line separator U+2028 is skipped like the spaces, which leaves a, b and c.
  EXPECT_EQ(count_visible_chars(" a b\u2028c "), 3u);
  EXPECT_EQ(count_visible_chars("e\u0301你"), 3u);  // scalar values, not clusters
}
