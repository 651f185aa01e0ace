// Realistic transcripts through tessaline-invoke: every cue the default
// settings produce must keep the words, sit on the 0.01 s grid, respect the
// duration and line limits and never overlap its neighbour.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/invoke_process.hpp"

using namespace tessaline;
using namespace tessaline::testing;

namespace {

Json load_fixture(const std::string& name) {
  std::ifstream in(std::string(TESSALINE_SOURCE_DIR) + "/tests/fixtures/segmentation/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return Json::parse(text.str());
}

Json build(const Json& args) {
  auto result = invoke_session({{{"cmd", "build_subtitle_blocks_from_timed_tokens"}, {"args", args}}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  auto lines = result.lines();
  EXPECT_EQ(lines.size(), 1u);
  return lines.empty() ? Json() : lines.front();
}

std::string without_spaces(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') out.push_back(c);
  }
  return out;
}

// The fixtures hold only characters that are one grapheme cluster each, so
// counting UTF-8 lead bytes counts clusters.
std::size_t clusters(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

bool on_grid(double t) { return std::fabs(t * 100.0 - std::round(t * 100.0)) < 1e-6; }

void check_invariants(const Json& tokens, const Json& cues, const std::string& name, std::size_t kMaxLines = 1,
                      std::size_t kMaxChars = 42) {
  ASSERT_TRUE(cues.is_array()) << name << ": " << cues.dump().substr(0, 300);
  ASSERT_FALSE(cues.empty()) << name;
  constexpr double kMin = 1.0, kMax = 7.0, kEps = 1e-6;

  // No word lost, repeated or moved: the text of all cues is the text of all tokens.
  std::string spoken, shown;
  for (const auto& t : tokens) {
    if (t["type"] != "spacing") spoken += without_spaces(t["token"].get<std::string>());
  }
  for (const auto& cue : cues) {
    for (const auto& line : cue["lines"]) shown += without_spaces(line.get<std::string>());
  }
  EXPECT_EQ(shown, spoken) << name;

  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (std::size_t i = 0; i < cues.size(); ++i) {
    const auto& cue = cues[i];
    const double start = cue["startTime"].get<double>();
    const double end = cue["endTime"].get<double>();
    const std::string where = name + " cue " + std::to_string(i) + " " + cue.dump();
    EXPECT_TRUE(on_grid(start) && on_grid(end)) << where;
    EXPECT_LE(end - start, kMax + kEps) << where;
    EXPECT_TRUE(std::regex_match(cue["clauseGroupId"].get<std::string>(), uuid)) << where;
    // Shorter than the minimum only where the neighbours leave no room.
    if (end - start < kMin - kEps) {
      const double room_before = i == 0 ? start : start - cues[i - 1]["endTime"].get<double>();
      const bool last = i + 1 == cues.size();
      const double room_after = last ? 1e9 : cues[i + 1]["startTime"].get<double>() - end;
      EXPECT_TRUE(room_before <= 0.04 + kEps && room_after <= 0.2 + kEps) << where;
    }
    if (i + 1 < cues.size()) {
      EXPECT_GE(cues[i + 1]["startTime"].get<double>() - end, 0.04 - kEps) << where;
      EXPECT_LE(cue["clauseGroupIndex"].get<std::size_t>(), cues[i + 1]["clauseGroupIndex"].get<std::size_t>());
    }
    EXPECT_LE(cue["lines"].size(), kMaxLines) << where;
    for (const auto& line : cue["lines"]) EXPECT_LE(clusters(line.get<std::string>()), kMaxChars) << where;
    EXPECT_TRUE(cue.contains("speakerId")) << where;
  }
}

TEST(SegmentationTranscript, EnglishInterviewWithDefaultSettings) {
  const Json tokens = load_fixture("english_interview.json");
  const Json cues = build({{"tokens", tokens}});
  check_invariants(tokens, cues, "english");
  // Both speakers keep their own cues.
  std::set<std::string> speakers;
  for (const auto& cue : cues) speakers.insert(cue["speakerId"].get<std::string>());
  EXPECT_EQ(speakers, (std::set<std::string>{"speaker_1", "speaker_2"}));
}

// The line settings the interface sends for two-line subtitles.
TEST(SegmentationTranscript, EnglishInterviewOnTwoLines) {
  const Json tokens = load_fixture("english_interview.json");
  const Json cues = build({{"tokens", tokens}, {"config", {{"maxLines", 2}, {"maxCharsPerLine", 32}}}});
  check_invariants(tokens, cues, "english two lines", 2, 32);
  std::size_t two_line_cues = 0;
  for (const auto& cue : cues) two_line_cues += cue["lines"].size() == 2;
  EXPECT_GT(two_line_cues, 0u);
}

TEST(SegmentationTranscript, ChineseTalkWithDefaultSettings) {
  const Json tokens = load_fixture("chinese_talk.json");
  check_invariants(tokens, build({{"tokens", tokens}, {"config", {{"sourceLanguage", "zh"}}}}), "chinese");
  check_invariants(tokens, build({{"tokens", tokens}}), "chinese without language");
}

}  // namespace
