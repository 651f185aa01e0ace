/*
 * Pins the text primitives that segmentation rests on: counting visible characters, finding word
 * boundaries, trimming, lower case and UTF-8 decoding. Positions are byte offsets into the UTF-8
 * text, while lengths for display are counted in grapheme clusters.
 */
#include "subtitle_engine/unicode_text.hpp"

#include <gtest/gtest.h>

using namespace tessaline::engine;

namespace {

std::vector<std::string> words_of(const std::string& text) {
  auto b = word_boundaries(text);
  std::vector<std::string> out;
  // Neighbouring offsets enclose one piece, so spaces and marks come out as pieces too. Empty text
  // has the single offset 0 and gives no piece.
  for (std::size_t i = 1; i < b.size(); ++i) out.push_back(text.substr(b[i - 1], b[i] - b[i - 1]));
  return out;
}

}  // namespace

// The segmentation results depend on these facts of the installed ICU; a
// change of ICU version that moves them shows up here first.
TEST(IcuFacts, DictionaryWordsAndConjunctClusters) {
  EXPECT_EQ(words_of("我们今天去北京"), (std::vector<std::string>{"我们", "今天", "去", "北京"}));
  EXPECT_EQ(words_of("สวัสดีครับ"), (std::vector<std::string>{"สวัสดี", "ครับ"}));
  // Four code points form this one cluster.
  EXPECT_EQ(grapheme_count("क्षि"), 1u);
}

TEST(UnicodeText, GraphemeCountsClustersNotBytesOrScalars) {
  struct Row {
    const char* text;
    std::size_t count;
  };
  // A carriage return with its line feed counts once, joined emoji count once, and flag letters
  // count in pairs. Spaces and tabs count like letters.
  const Row rows[] = {
      {"", 0},     {"Hello, world", 12}, {"a\r\nb", 3}, {"e\u0301", 1}, {"你好", 2}, {"👨‍👩‍👧", 1},
      {"🇫🇷🇩🇪", 2}, {"नमस्ते", 3},          {"สวัสดี", 4},   {"a b\tc", 5},
  };
  for (const auto& row : rows) EXPECT_EQ(grapheme_count(row.text), row.count) << row.text;
}

TEST(UnicodeText, WordBoundariesCoverTheWholeText) {
  EXPECT_EQ(word_boundaries(""), (std::vector<std::size_t>{0}));
  EXPECT_EQ(words_of("Hello, world 3.5!"), (std::vector<std::string>{"Hello", ",", " ", "world", " ", "3.5", "!"}));
  EXPECT_EQ(words_of("今日は良い天気"), (std::vector<std::string>{"今日", "は", "良い", "天気"}));
}

TEST(UnicodeText, WhiteSpaceTrimmingAndLowerCase) {
  // Only the ends are trimmed; the space between x and y stays.
  EXPECT_EQ(trim_white_space(" \t\u00a0\u3000x y\u2029\u0085"), "x y");
  EXPECT_EQ(trim_white_space("\u200b x"), "\u200b x");  // zero width space is not White_Space
  EXPECT_EQ(trim_white_space(" \u205f "), "");
  EXPECT_EQ(to_lower("HOWEVER"), "however");
  EXPECT_EQ(to_lower("ÀÉ Σ"), "àé σ");
}

TEST(UnicodeText, DecodesUtf8AndReplacesIllFormedBytes) {
  auto chars = decode_utf8("a\u00e9\u4f60\U0001F600");
  ASSERT_EQ(chars.size(), 4u);
  EXPECT_EQ(chars[1].value, U'é');
  // "a" takes one byte and "é" two, so the third character starts at byte 3.
  EXPECT_EQ(chars[2].offset, 3u);
  EXPECT_EQ(chars[3].value, U'😀');
  EXPECT_EQ(chars[3].length, 4u);
  // The four inputs are a byte UTF-8 does not use, an overlong form, a surrogate and a cut-off
  // sequence. The number of replacement characters is left open.
  for (const char* bad : {"\xff", "\xc0\xaf", "\xed\xa0\x80", "\xe4\xbd"}) {
    for (const auto& c : decode_utf8(bad)) EXPECT_EQ(c.value, U'\uFFFD');
  }
  EXPECT_EQ(first_char("你好"), U'你');
  EXPECT_EQ(last_char("a好"), U'好');
  // Empty text gives the null character, so callers need no separate check before asking.
  EXPECT_EQ(last_char(""), U'\0');
  std::string out;
  append_utf8(out, U'😀');
  EXPECT_EQ(out, "\U0001F600");
}
