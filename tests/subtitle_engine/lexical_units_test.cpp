/*
 * Feeds hand-written normalized tokens to build_lexical_units and checks the units in two forms: a
 * compact string of their fields, and the text they give when appended one after another. The
 * first shows which unit a mark went to, the second whether spaces fall in the right places;
 * neither holds times, so those are asserted separately. Cases cover punctuation, runs of single
 * characters, long words without spaces, and Thai pairs. The last two tests bypass the builder and
 * call the appending rule and the predicates directly.
 */
#include "subtitle_engine/lexical_units.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "subtitle_engine/engine_test_support.hpp"
#include "subtitle_engine/normalization.hpp"

using namespace tessaline::engine;
using tessaline::testing::with_language;

namespace {

// The token is filled by position and ends in two bools: both false for a word, the first set for
// punctuation, both set for a pause mark. Swapping the two fields would still compile, so these
// helpers depend on their order.
NormalizedToken w(std::string text, double start, double end, std::optional<std::string> speaker = std::nullopt) {
  return {std::move(text), std::move(speaker), start, end, false, false};
}
NormalizedToken p(std::string text, double start, double end) {
  return {std::move(text), std::nullopt, start, end, true, false};
}
NormalizedToken mark(std::string text, double start, double end) {
  return {std::move(text), std::nullopt, start, end, true, true};
}

// lead|text|trail, pause marks after '/', a leading '_' for spaceBefore.
std::string shape(const std::vector<LexicalUnit>& units) {
  // Every unit ends with a space, so expected strings do too; no units give an empty string.
  std::ostringstream out;
  for (const auto& u : units) {
    if (u.space_before()) out << '_';
    out << u.leading_punctuation() << '|' << u.text() << '|' << u.trailing_punctuation();
    if (!u.pause_marks().empty()) out << '/' << u.pause_marks();
    out << ' ';
  }
  return out.str();
}

// Units must be appended in order, because the space before a unit depends on the text already in
// the buffer.
std::string joined(const std::vector<LexicalUnit>& units) {
  std::string text;
  for (const auto& u : units) append_token_text(text, u);
  return text;
}

struct Case {
  const char* name;
  std::vector<NormalizedToken> tokens;
  SegmentationConfig config;
  std::string shape;
  std::string text;
};

}  // namespace

TEST(BuildLexicalUnits, AttachesPunctuationToItsWord) {
  // An opening bracket waits for the next word, but of two in a row only the second joins it; the
  // first becomes a unit without text. Such a unit can still collect a closing mark, as in "(||)".
  // In the Thai case the pause mark stays out of the text and the next unit gets its space flag,
  // hence "ก ข".
  const Case cases[] = {
      {"empty", {}, {}, "", ""},
      {"closing marks",
       {w("Hello", 0, 1), p(",", 1, 1), w("world", 1, 2), p(".", 2, 2)},
       {},
       "|Hello|, |world|. ",
       "Hello, world."},
      {"brackets", {p("(", 0, 0), w("hello", 0.1, 1), p(")", 1, 1)}, {}, "(|hello|) ", "(hello)"},
      {"bracket before a bracket", {p("(", 0, 0), p("[", 0, 0), w("x", 0, 1)}, {}, "(|| [|x| ", "( [x"},
      {"leading comma", {p(",", 0, 0), w("Hello", 0, 1)}, {}, "||, |Hello| ", ", Hello"},
      {"lone bracket collects what follows",
       {w("a", 0, 1), p(")", 1, 1), p("(", 1, 1), p(")", 1, 1), w("b", 1, 2)},
       {},
       "|a|) (||) |b| ",
       "a)() b"},
      {"trailing opening bracket", {w("a", 0, 1), p("「", 1, 1)}, {}, "|a| 「|| ", "a「"},
      {"pause marks kept beside the text",
       {w("ก", 0, 1), mark("、", 1, 1), w("ข", 1, 2)},
       with_language("th"),
       "|ก|/、 _|ข| ",
       "ก ข"},
  };
  for (const auto& c : cases) {
    auto units = build_lexical_units(c.tokens, c.config);
    EXPECT_EQ(shape(units), c.shape) << c.name;
    EXPECT_EQ(joined(units), c.text) << c.name;
  }
}

TEST(BuildLexicalUnits, OuterTimesCoverAttachedPunctuation) {
  auto units = build_lexical_units({p("(", 0.2, 0.3), w("hello", 0.5, 1), p(")", 1.1, 1.2), p("!", 1.3, 1.4)}, {});
  ASSERT_EQ(units.size(), 1u);
  EXPECT_EQ(units[0].start, 0.5);
  EXPECT_EQ(units[0].end, 1.0);
  EXPECT_EQ(units[0].outer_start, 0.2);
  EXPECT_EQ(units[0].outer_end, 1.4);

  // A lone unit's outer end grows to the latest attached token.
  auto lone = build_lexical_units({p("(", 0, 0.5), p(")", 0.9, 1.0), p(".", 0.2, 0.3)}, {});
  ASSERT_EQ(lone.size(), 1u);
  // The last token ends at 0.3, earlier than the 1.0 of the one before it, so the outer end must
  // be a maximum and not simply the latest value seen.
  EXPECT_EQ(lone[0].outer_end, 1.0);
}

TEST(BuildLexicalUnits, MergesRunsOfSingleNoSpaceCharacters) {
  auto chars = [](std::vector<std::string> texts, double gap = 0.0) {
    std::vector<NormalizedToken> out;
    double t = 0;
    for (auto& s : texts) {
      out.push_back(w(s, t, t + 0.1));
      t += 0.1 + gap;
    }
    return out;
  };
  auto run = build_lexical_units(chars({"我", "们", "今", "天", "去"}), {});
  EXPECT_EQ(shape(run), "|我们| |今天| |去| ");
  ASSERT_EQ(run.size(), 3u);
  EXPECT_DOUBLE_EQ(run[1].start, 0.2);
  EXPECT_DOUBLE_EQ(run[1].end, 0.4);
  EXPECT_EQ(joined(run), "我们今天去");

  auto paused = chars({"我", "们", "今", "天"});
  // Both later characters move and stay adjacent, so the only gap in the run is the 0.8 s between
  // 们 and 今.
  paused[2].start = paused[1].end + 0.8;
  paused[2].end = paused[2].start + 0.1;
  paused[3].start = paused[2].end;
  paused[3].end = paused[3].start + 0.1;
  EXPECT_EQ(shape(build_lexical_units(paused, {})), "|我们| |今天| ");

  auto speakers = chars({"我", "们", "今", "天"});
  speakers[2].speaker = speakers[3].speaker = "S2";
  EXPECT_EQ(shape(build_lexical_units(speakers, {})), "|我们| |今天| ");

  auto punctuated = chars({"我", "们", "今", "天"});
  // Index 2 lies between 们 and 今. There a comma goes to the word before it, while the opening
  // bracket in the next case goes to the word after it.
  punctuated.insert(punctuated.begin() + 2, p("，", 0.2, 0.2));
  EXPECT_EQ(shape(build_lexical_units(punctuated, {})), "|我们|， |今天| ");

  auto bracketed = chars({"我", "们", "今", "天"});
  bracketed.insert(bracketed.begin() + 2, p("「", 0.2, 0.2));
  EXPECT_EQ(shape(build_lexical_units(bracketed, {})), "|我们| 「|今天| ");

  // Edge punctuation of the run goes to its first and last words.
  auto framed = chars({"我", "们", "今", "天"});
  framed.insert(framed.begin(), p("「", 0, 0));
  framed.push_back(p("」", 0.4, 0.4));
  auto framed_units = build_lexical_units(framed, {});
  EXPECT_EQ(shape(framed_units), "「|我们| |今天|」 ");
  EXPECT_EQ(joined(framed_units), "「我们今天」");
}

TEST(BuildLexicalUnits, SplitsLongNoSpaceWordsByByteShare) {
  auto units = build_lexical_units({p("「", 0, 0), w("我们今天去", 1.0, 2.5), p("」", 2.5, 2.6)}, {});
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(shape(units), "「|我们| |今天| |去|」 ");
  // 15 bytes over 1.5 s: each 3-byte character takes 0.3 s.
  EXPECT_DOUBLE_EQ(units[0].start, 1.0);
  EXPECT_DOUBLE_EQ(units[0].end, 1.6);
  EXPECT_DOUBLE_EQ(units[1].start, 1.6);
  // An inner piece has no punctuation of its own, so its outer start equals its start. Only the
  // first and last pieces take the brackets' outer times, 0.0 and 2.6.
  EXPECT_DOUBLE_EQ(units[1].outer_start, 1.6);
  EXPECT_DOUBLE_EQ(units[2].start, 2.2);
  EXPECT_DOUBLE_EQ(units[2].end, 2.5);
  EXPECT_DOUBLE_EQ(units[0].outer_start, 0.0);
  EXPECT_DOUBLE_EQ(units[2].outer_end, 2.6);

  EXPECT_EQ(shape(build_lexical_units({w("你好", 0, 1)}, {})), "|你好| ");
  EXPECT_EQ(shape(build_lexical_units({w("Supercalifragilisticexpialidocious", 0, 1)}, {})),
            "|Supercalifragilisticexpialidocious| ");
}

// Joined text is the same whether or not a pair merges, so only the shape tells the two apart. A
// region tag such as th-TH still counts as Thai.
TEST(BuildLexicalUnits, JoinsThaiPairsOnlyInThaiMode) {
  const Case cases[] = {
      {"pair merges",
       {w("ดี", 0, 1), w("นะ", 1, 1.2), w("ครับ", 1.2, 1.5)},
       with_language("th"),
       "|ดี| |นะครับ| ",
       "ดีนะครับ"},
      {"question pair", {w("ได้", 0, 1), w("ไหม", 1, 1.3)}, with_language("th-TH"), "|ได้ไหม| ", "ได้ไหม"},
      {"not a pair", {w("ได้", 0, 1), w("มั้ย", 1, 1.3)}, with_language("th"), "|ได้| |มั้ย| ", "ได้มั้ย"},
      {"trailing punctuation keeps them apart",
       {w("นะ", 0, 1), p("!", 1, 1), w("คะ", 1, 1.3)},
       with_language("th"),
       "|นะ|! |คะ| ",
       "นะ!คะ"},
      {"other language", {w("นะ", 0, 1), w("คะ", 1, 1.3)}, with_language("en"), "|นะ| |คะ| ", "นะคะ"},
      {"no language", {w("นะ", 0, 1), w("คะ", 1, 1.3)}, {}, "|นะ| |คะ| ", "นะคะ"},
  };
  for (const auto& c : cases) {
    auto units = build_lexical_units(c.tokens, c.config);
    EXPECT_EQ(shape(units), c.shape) << c.name;
    EXPECT_EQ(joined(units), c.text) << c.name;
  }
  auto speakers = build_lexical_units({w("นะ", 0, 1, "A"), w("คะ", 1, 1.3, "B")}, with_language("th"));
  EXPECT_EQ(speakers.size(), 2u);
  auto merged = build_lexical_units({w("นะ", 0, 1), w("คะ", 1, 1.3), mark("。", 1.3, 1.4)}, with_language("th"));
  ASSERT_EQ(merged.size(), 1u);
  // The merged word ends with its second half at 1.3; the pause mark extends only the outer end,
  // to 1.4.
  EXPECT_EQ(merged[0].end, 1.3);
  EXPECT_EQ(merged[0].outer_end, 1.4);
  EXPECT_EQ(merged[0].pause_marks(), "。");
}

TEST(AppendTokenText, SpacesFollowTheScripts) {
  auto unit = [](std::string lead, std::string text, std::string trail = "", bool space = false) {
    LexicalUnit u;
    u.set_leading_punctuation(std::move(lead));
    u.set_text(std::move(text));
    u.set_trailing_punctuation(std::move(trail));
    u.set_space_before(space);
    return u;
  };
  struct Row {
    std::string buffer;
    LexicalUnit unit;
    std::string expected;
  };
  // Rows with no word text get no space, even after a Latin letter, while the flag forces one
  // where the scripts would not. A space already in the buffer is not taken into account, so "a "
  // and "b" give two.
  const Row rows[] = {
      {"", unit("", "Hello"), "Hello"},
      {"Hello", unit("", "world", "."), "Hello world."},
      {"你", unit("", "好"), "你好"},
      {"Hello", unit("", "你好"), "Hello你好"},
      {"你好", unit("", "Hello"), "你好Hello"},
      {"「", unit("", "你好"), "「你好"},
      {"Hello", unit("(", "x", ")"), "Hello (x)"},
      {"你好", unit("", "ข", "", true), "你好 ข"},
      {"a ", unit("", "b"), "a  b"},
      {"a", unit("(", "", ")"), "a()"},
      {"a", unit("", "", ","), "a,"},
  };
  for (const auto& row : rows) {
    std::string buffer = row.buffer;
    LexicalUnit u = row.unit;
    u.set_pause_marks("。");  // never written
    append_token_text(buffer, u);
    EXPECT_EQ(buffer, row.expected) << row.buffer << " + " << row.unit.text();
  }
}

TEST(LexicalPredicates, OpeningBracketsAndThaiPairs) {
  EXPECT_TRUE(is_only_opening_brackets("(「"));
  EXPECT_FALSE(is_only_opening_brackets(""));
  EXPECT_FALSE(is_only_opening_brackets("(a"));
  EXPECT_FALSE(is_only_opening_brackets(")"));
  EXPECT_TRUE(is_thai_compound_pair("หรือ", "เปล่า"));
  // The order of the halves matters, and the match is exact: the trailing space in the next check
  // is enough to fail it.
  EXPECT_FALSE(is_thai_compound_pair("เปล่า", "หรือ"));
  EXPECT_FALSE(is_thai_compound_pair("นะ ", "คะ"));
}
