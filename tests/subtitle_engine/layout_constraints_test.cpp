#include "subtitle_engine/layout_constraints.hpp"

#include <gtest/gtest.h>

#include "subtitle_engine/engine_test_support.hpp"
#include "subtitle_engine/lexical_units.hpp"
#include "subtitle_engine/segmentation.hpp"
#include "subtitle_engine/unicode_text.hpp"

using namespace tessaline::engine;
using tessaline::testing::unit;

namespace {

// n five-letter words, 0.3 s each.
std::vector<LexicalUnit> five_letter_words(std::size_t n) {
  std::vector<LexicalUnit> out;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(unit(std::string(4, static_cast<char>('a' + i % 26)) + "x", i * 0.3, i * 0.3 + 0.25));
  }
  return out;
}

// One cue over all the units, its text on one line as resolution leaves it.
EngineCue whole_cue(const std::vector<LexicalUnit>& units) {
  EngineCue c;
  for (const auto& u : units) c.cue.lines.push_back(displayed_text(u));
  std::string line;
  for (const auto& l : c.cue.lines) line += std::string(line.empty() ? "" : " ") + std::string(l);
  c.cue.lines = {line};
  c.cue.start_time = units.front().start;
  c.cue.end_time = units.back().end;
  c.cue.clause_group_id = "g";
  c.cue.sentence_index = 2;
  c.cue.clause_group_index = 5;
  c.first_unit = 0;
  c.last_unit = units.size() - 1;
  return c;
}

std::vector<SubtitleCue> lay_out(const std::vector<LexicalUnit>& units, std::size_t max_lines,
                                 std::size_t max_chars = 42) {
  SegmentationConfig config;
  config.max_lines = max_lines;
  config.max_chars_per_line = max_chars;
  PrefixGraphemeCounter counter(units);
  return apply_layout_constraints({whole_cue(units)}, units, config, counter);
}

std::vector<std::vector<std::string>> lines_of(const std::vector<SubtitleCue>& cues) {
  std::vector<std::vector<std::string>> out;
  for (const auto& c : cues) out.push_back(c.lines.to_vector());
  return out;
}

TEST(LineLayout, BreaksLongCuesIntoLinesOrCues) {
  // Ten five-letter words: 59 clusters on one line.
  auto ten = five_letter_words(10);
  EXPECT_EQ(lines_of(lay_out(ten, 1)), (std::vector<std::vector<std::string>>{
                                           {"aaaax bbbbx ccccx ddddx eeeex ffffx ggggx"}, {"hhhhx iiiix jjjjx"}}));
  EXPECT_EQ(
      lines_of(lay_out(ten, 2)),
      (std::vector<std::vector<std::string>>{{"aaaax bbbbx ccccx ddddx eeeex ffffx ggggx", "hhhhx iiiix jjjjx"}}));
  // Seven words: 41 clusters fit as they are.
  auto seven = five_letter_words(7);
  EXPECT_EQ(lines_of(lay_out(seven, 1)),
            (std::vector<std::vector<std::string>>{{whole_cue(seven).cue.lines.to_vector()}}));
  // Twenty words with two lines: cues of at most two lines.
  EXPECT_EQ(lines_of(lay_out(five_letter_words(20), 2)),
            (std::vector<std::vector<std::string>>{
                {"aaaax bbbbx ccccx ddddx eeeex ffffx ggggx", "hhhhx iiiix jjjjx kkkkx llllx mmmmx nnnnx"},
                {"oooox ppppx qqqqx rrrrx ssssx ttttx"}}));
}

TEST(LineLayout, SplitCuesTakeTheirTimesFromTheirUnits) {
  auto ten = five_letter_words(10);
  auto cues = lay_out(ten, 1);
  ASSERT_EQ(cues.size(), 2u);
  EXPECT_DOUBLE_EQ(cues[0].start_time, ten[0].start);
  EXPECT_DOUBLE_EQ(cues[0].end_time, ten[6].end);
  EXPECT_DOUBLE_EQ(cues[1].start_time, ten[7].start);
  EXPECT_DOUBLE_EQ(cues[1].end_time, ten[9].end);
  for (const auto& c : cues) {
    EXPECT_EQ(c.clause_group_id, "g");
    EXPECT_EQ(c.sentence_index, 2u);
    EXPECT_EQ(c.clause_group_index, 5u);
  }
  // Re-broken into lines, the cue keeps its own times.
  auto two = lay_out(ten, 2);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_DOUBLE_EQ(two[0].start_time, ten[0].start);
  EXPECT_DOUBLE_EQ(two[0].end_time, ten[9].end);
}

TEST(LineLayout, CutsAUnitThatFitsOnNoLine) {
  // 100 clusters, 0 to 10 s: pieces of 42, 42 and 16 clusters timed by byte offset.
  std::vector<LexicalUnit> units = {unit(std::string(100, 'a'), 0.0, 10.0)};
  auto cues = lay_out(units, 1);
  ASSERT_EQ(cues.size(), 3u);
  EXPECT_EQ(cues[0].lines, std::vector<std::string>{std::string(42, 'a')});
  EXPECT_EQ(cues[2].lines, std::vector<std::string>{std::string(16, 'a')});
  EXPECT_DOUBLE_EQ(cues[1].start_time, 4.2);
  EXPECT_DOUBLE_EQ(cues[1].end_time, 8.4);
  // Multi-byte clusters: a piece never cuts a cluster, its times follow bytes.
  std::string accented;
  for (int i = 0; i < 6; ++i) accented += "e\u0301";  // 6 clusters of 3 bytes
  accented += "abcdef";                               // 6 clusters of 1 byte
  std::vector<LexicalUnit> accents = {unit(accented, 0.0, 6.0)};
  auto pieces = lay_out(accents, 1, 5);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(grapheme_count(pieces[0].lines[0]), 5u);
  EXPECT_EQ(grapheme_count(pieces[2].lines[0]), 2u);
  EXPECT_DOUBLE_EQ(pieces[0].start_time, 0.0);
  EXPECT_DOUBLE_EQ(pieces[0].end_time, 6.0 * 15.0 / 24.0);
}

// A unit too long for any line is cut into lines of the per-line limit,
// maxLines of them to a cue; its pieces share the unit's time by byte offset.
TEST(LineLayout, CutUnitsKeepThePerLineLimit) {
  std::string accented;
  for (int i = 0; i < 6; ++i) accented += "e\u0301";  // 6 clusters of 3 bytes
  accented += "abcdef";                               // 6 clusters of 1 byte
  struct Case {
    const char* name;
    std::string text;
    std::size_t max_lines;
    std::size_t max_chars;
    std::size_t cues;
  };
  const std::vector<Case> cases = {
      {"100 clusters, 2 x 20", std::string(100, 'a'), 2, 20, 3},
      {"100 clusters, 3 x 20", std::string(100, 'a'), 3, 20, 2},
      {"100 clusters, 1 x 42 as before", std::string(100, 'a'), 1, 42, 3},
      {"multi-byte clusters, 2 x 5", accented, 2, 5, 2},
      {"digits, 2 x 7", "12345678901234567890123", 2, 7, 2},
  };
  for (const auto& c : cases) {
    std::vector<LexicalUnit> units = {unit(c.text, 0.0, 10.0)};
    auto cues = lay_out(units, c.max_lines, c.max_chars);
    ASSERT_EQ(cues.size(), c.cues) << c.name;
    std::string rejoined;
    double previous_end = 0.0;
    std::size_t bytes = 0;
    for (const auto& cue : cues) {
      EXPECT_LE(cue.lines.size(), c.max_lines) << c.name;
      for (const auto& line : cue.lines) {
        EXPECT_LE(grapheme_count(line), c.max_chars) << c.name << " line '" << line << "'";
        EXPECT_FALSE(line.empty()) << c.name;
        rejoined += line;
        bytes += line.size();
      }
      EXPECT_DOUBLE_EQ(cue.start_time, previous_end) << c.name;
      EXPECT_DOUBLE_EQ(cue.end_time, 10.0 * static_cast<double>(bytes) / static_cast<double>(c.text.size())) << c.name;
      previous_end = cue.end_time;
    }
    EXPECT_EQ(rejoined, c.text) << c.name;  // no cluster lost, none repeated
  }
  // Full cues hold maxLines full lines; only the last is shorter.
  auto hundred = lay_out({unit(std::string(100, 'a'), 0.0, 10.0)}, 2, 20);
  EXPECT_EQ(lines_of(hundred), (std::vector<std::vector<std::string>>{{std::string(20, 'a'), std::string(20, 'a')},
                                                                      {std::string(20, 'a'), std::string(20, 'a')},
                                                                      {std::string(20, 'a')}}));
}

TEST(LineLayout, ALongUrlInASentenceLeavesTheOtherLinesAlone) {
  const std::string url = "https://example.com/a/very/long/path/to/the/page";  // 48 clusters
  std::vector<LexicalUnit> units = {unit("please", 0.0, 0.4), unit("see", 0.5, 0.8), unit(url, 0.9, 3.0),
                                    unit("for", 3.1, 3.3),    unit("the", 3.4, 3.5), unit("details.", 3.6, 4.2)};
  EXPECT_EQ(lines_of(lay_out(units, 2, 20)),
            (std::vector<std::vector<std::string>>{
                {"please see"}, {url.substr(0, 20), url.substr(20, 20)}, {url.substr(40)}, {"for the details."}}));
  // One line of 42: the words around the URL as before, the URL in pieces of 42.
  EXPECT_EQ(lines_of(lay_out(units, 1, 42)),
            (std::vector<std::vector<std::string>>{
                {"please see"}, {url.substr(0, 42)}, {url.substr(42)}, {"for the details."}}));
}

TEST(LineLayout, LeavesCuesThatNeedNoLayout) {
  auto units = five_letter_words(10);
  SegmentationConfig config;
  PrefixGraphemeCounter counter(units);
  EngineCue two_lines = whole_cue(units);
  two_lines.cue.lines = {"already", "broken into two lines that are far too long for the limit"};
  EngineCue short_line = whole_cue(units);
  short_line.cue.lines = {"short"};
  auto out = apply_layout_constraints({two_lines, short_line}, units, config, counter);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].lines, two_lines.cue.lines);
  EXPECT_EQ(out[1].lines, short_line.cue.lines);
}

TEST(LineLayout, BreakIntoLinesFillsGreedily) {
  std::vector<LexicalUnit> units = {unit("one", 0, 1), unit("two", 1, 2), unit("three", 2, 3), unit("你好", 3, 4),
                                    unit("世界", 4, 5)};
  PrefixGraphemeCounter counter(units);
  using Lines = std::optional<std::vector<std::string>>;
  EXPECT_EQ(break_into_lines(units, counter, 0, 2, 2, 7), (Lines{{"one two", "three"}}));
  EXPECT_EQ(break_into_lines(units, counter, 0, 2, 1, 7), Lines{});
  EXPECT_EQ(break_into_lines(units, counter, 0, 2, 3, 5), (Lines{{"one", "two", "three"}}));
  EXPECT_EQ(break_into_lines(units, counter, 2, 2, 3, 4), Lines{});  // "three" fits on no line
  // The joining rule decides the space: none between Chinese words.
  EXPECT_EQ(break_into_lines(units, counter, 2, 4, 2, 8), (Lines{{"three你好", "世界"}}));
  EXPECT_EQ(break_into_lines(units, counter, 2, 4, 2, 9), (Lines{{"three你好世界"}}));
  EXPECT_EQ(break_into_lines(units, counter, 3, 4, 1, 4), (Lines{{"你好世界"}}));
  EXPECT_EQ(break_into_lines(units, counter, 3, 2, 1, 4), Lines{});
}

std::vector<std::string> words_of(const std::vector<SubtitleCue>& cues) {
  std::vector<std::string> out;
  for (const auto& c : cues) {
    for (const auto& line : c.lines) {
      std::size_t start = 0;
      while (start <= line.size()) {
        std::size_t space = line.find(' ', start);
        if (space == std::string::npos) space = line.size();
        if (space > start) out.push_back(std::string(line.substr(start, space - start)));
        start = space + 1;
      }
    }
  }
  return out;
}

// A long word whose end overlaps the next word: looking a cue's units up by
// time would lay the next word out inside it as well.
TEST(LineLayout, OverlappingTokenTimesNeitherRepeatNorLoseWords) {
  auto token = [](std::string text, double start, double end) {
    TimedTokenInput t;
    t.token = std::move(text);
    t.type = "word";
    t.start = start;
    t.end = end;
    return t;
  };
  SegmentationConfigInput config;
  config.max_lines = 2;
  config.max_chars_per_line = 10;
  config.max_word_duration_ms = 0;
  auto cues = segment_timed_tokens(
      {token("extraordinarily", 0.0, 3.0), token("yes", 1.0, 1.5), token("we", 3.1, 3.3), token("agree", 3.3, 3.6)},
      config);
  // The word too long for a line is cut into lines of ten; rejoined, every word is there once.
  std::string all;
  for (const auto& word : words_of(cues)) all += word;
  EXPECT_EQ(all, "extraordinarilyyesweagree");
}

}  // namespace
