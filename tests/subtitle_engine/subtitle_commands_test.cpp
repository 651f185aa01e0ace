// The four subtitle commands through the dispatcher: argument reading, the
// token limit, and what reaches the engine.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/dispatcher.hpp"
#include "support/dispatch_sync.hpp"

using namespace tessaline;
using namespace tessaline::testing;

namespace {

class SubtitleCommands : public ::testing::Test {
 protected:
  // `app` must stay above `dispatcher`, since members are built in declaration order and the
  // dispatcher's initializer takes the handle.
  AppHandle app{nullptr};
  Dispatcher dispatcher{app};
  // A refused call comes back as an ordinary JSON object with an `error` member, so the tests
  // compare results and errors in the same way.
  Json call(const std::string& name, const Json& args) { return call_json(dispatcher, name, args); }
};

Json word(const std::string& text, double start, double end) {
  return Json{{"token", text}, {"type", "word"}, {"start", start}, {"end", end}};
}

// Words of a steady monologue, 0.3 s each.
Json monologue(std::size_t n) {
  // A word takes 0.25 s and a gap of 0.05 s follows, so no two overlap: the word at index 2 runs
  // from 0.60 s to 0.85 s.
  Json tokens = Json::array();
  for (std::size_t i = 0; i < n; ++i) tokens.push_back(word("word" + std::to_string(i % 10), i * 0.3, i * 0.3 + 0.25));
  return tokens;
}

// Cues without their random group ids, which differ on every run, and with
// times written as hundredths (they lie on the 0.01 s grid).
Json without_ids(Json cues) {
  // `cues` is a copy, so the caller's ids survive for a later comparison.
  for (auto& cue : cues) {
    cue.erase("clauseGroupId");
    for (const char* key : {"startTime", "endTime"}) {
      const double t = cue[key].get<double>();
      // Rounding alone would hide a time off the grid: 0.904 s gives 90.4, which fails here, while
      // `llround` would turn it into 90.
      EXPECT_NEAR(t * 100.0, std::round(t * 100.0), 1e-6) << t;
      cue[key] = static_cast<std::int64_t>(std::llround(t * 100.0));
    }
  }
  return cues;
}

// A reply without an error gives an empty text, which fails the callers' prefix checks, so an
// unexpected success is caught too.
std::string error_of(const Json& reply) { return reply.contains("error") ? reply["error"].get<std::string>() : ""; }

TEST_F(SubtitleCommands, BuildAcceptsFiftyThousandTokensAndRefusesMore) {
  Json at_limit = call("build_subtitle_blocks_from_timed_tokens", {{"tokens", monologue(50000)}});
  ASSERT_TRUE(at_limit.is_array()) << at_limit.dump().substr(0, 200);
  // Seven of these five-letter words with six spaces take 41 of the default 42 characters, so some
  // 7000 cues are likely. The bound is loose and does not pin the exact cuts.
  EXPECT_GT(at_limit.size(), 1000u);

  EXPECT_EQ(call("build_subtitle_blocks_from_timed_tokens", {{"tokens", monologue(50001)}}),
            (Json{{"error", "Subtitle token payload exceeds limit"}}));
  // The count is taken only after every argument has been read.
  std::string config_error =
      error_of(call("build_subtitle_blocks_from_timed_tokens", {{"tokens", monologue(50001)}, {"config", "x"}}));
  // `rfind` from position 0 can match only at the start, so a result of 0 means the message begins
  // with this prefix. The decoder's own words after the colon are left unchecked.
  EXPECT_EQ(config_error.rfind("invalid args `config` for command `build_subtitle_blocks_from_timed_tokens`: ", 0), 0u)
      << config_error;
}

TEST_F(SubtitleCommands, BuildTreatsMissingNullAndEmptyConfigAlike) {
  // The comma is a zero-length token of its own and must end up attached to "Hello". The full stop
  // inside "world." ends the first sentence.
  Json tokens =
      Json::array({word("Hello", 1.0, 1.3), Json{{"token", ","}, {"type", "punctuation"}, {"start", 1.3}, {"end", 1.3}},
                   word("world.", 1.4, 1.8), word("Next", 3.0, 3.4), word("one", 3.4, 3.9)});
  Json missing = call("build_subtitle_blocks_from_timed_tokens", {{"tokens", tokens}});
  Json null_config = call("build_subtitle_blocks_from_timed_tokens", {{"tokens", tokens}, {"config", nullptr}});
  Json empty = call("build_subtitle_blocks_from_timed_tokens", {{"tokens", tokens}, {"config", Json::object()}});
  ASSERT_TRUE(missing.is_array()) << missing.dump();
  EXPECT_EQ(without_ids(missing), without_ids(null_config));
  EXPECT_EQ(without_ids(missing), without_ids(empty));
  // Both cues fall short of the 1 s minimum and grow evenly. Speech from 1.0 to 1.8 s lacks 0.2 s
  // and becomes 0.9 to 1.9 s; speech from 3.0 to 3.9 s lacks 0.1 s and becomes 2.95 to 3.95 s.
  EXPECT_EQ(without_ids(missing), (Json::parse(R"([
    {"lines":["Hello, world."],"startTime":90,"endTime":190,"sentenceIndex":0,"clauseGroupIndex":0},
    {"lines":["Next one"],"startTime":295,"endTime":395,"sentenceIndex":1,"clauseGroupIndex":1}])")));
  // The two runs differ only in their ids.
  EXPECT_NE(missing[0]["clauseGroupId"], null_config[0]["clauseGroupId"]);
}

TEST_F(SubtitleCommands, BuildEdgeCasesOfThePipeline) {
  // One word from 1.00 s to 1.30 s is stretched evenly to the 1 s minimum.
  Json one = call(
      "build_subtitle_blocks_from_timed_tokens",
      {{"tokens",
        Json::array({Json{{"token", "hi"}, {"type", "word"}, {"start", 1.0}, {"end", 1.3}, {"speakerId", "S1"}}})}});
  ASSERT_EQ(one.size(), 1u);
  // The word lacks 0.7 s, so 0.35 s goes to either side: 1.0 - 0.35 = 0.65 and 1.3 + 0.35 = 1.65.
  EXPECT_DOUBLE_EQ(one[0]["startTime"].get<double>(), 0.65);
  EXPECT_DOUBLE_EQ(one[0]["endTime"].get<double>(), 1.65);
  EXPECT_EQ(one[0]["speakerId"], "S1");
  EXPECT_EQ(call("build_subtitle_blocks_from_timed_tokens", {{"tokens", Json::array()}}), Json::array());
  // Types are matched with their case, so "Word" is dropped just as spacing is. A list with
  // nothing left gives an empty array, not an error.
  Json dropped = Json::array({Json{{"token", " "}, {"type", "spacing"}, {"start", 0}, {"end", 1}},
                              Json{{"token", "x"}, {"type", "Word"}, {"start", 0}, {"end", 1}}});
  EXPECT_EQ(call("build_subtitle_blocks_from_timed_tokens", {{"tokens", dropped}}), Json::array());
}

TEST_F(SubtitleCommands, ArgumentErrorsNameTheKeyAndTheCommand) {
  struct Case {
    const char* command;
    Json args;
    const char* key;
  };
  // A fault deep inside an argument is reported under the top-level key: a token without `type`
  // names `tokens`, a fractional `maxLines` names `config`. That config is refused even though the
  // token list is empty. A count written as 2.0 is refused although its value is whole.
  const std::vector<Case> cases = {
      {"build_subtitle_blocks_from_timed_tokens", Json::object(), "tokens"},
      {"build_subtitle_blocks_from_timed_tokens", {{"tokens", nullptr}}, "tokens"},
      {"build_subtitle_blocks_from_timed_tokens",
       {{"tokens", Json::array({Json{{"token", "a"}, {"start", 0}, {"end", 1}}})}},
       "tokens"},
      {"build_subtitle_blocks_from_timed_tokens",
       {{"tokens", Json::array()}, {"config", {{"maxLines", 1.5}}}},
       "config"},
      {"segment_translation_text", {{"translatedText", 3}}, "translatedText"},
      {"segment_translation_text", {{"translatedText", "x"}, {"config", {{"softPauseMs", "300"}}}}, "config"},
      {"align_text_to_count", {{"text", "a b"}, {"targetCount", -1}}, "targetCount"},
      {"align_text_to_count", {{"text", "a b"}, {"targetCount", 2.0}}, "targetCount"},
      {"align_text_to_count", {{"targetCount", 2}}, "text"},
      {"join_cue_texts", {{"texts", Json::array({"a", 1})}}, "texts"},
      {"join_cue_texts", {{"texts", "a"}}, "texts"},
  };
  for (const auto& c : cases) {
    std::string error = error_of(call(c.command, c.args));
    std::string prefix = std::string("invalid args `") + c.key + "` for command `" + c.command + "`: ";
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << c.command << " " << c.args.dump() << " -> " << error;
  }
}

TEST_F(SubtitleCommands, TextCommandsReplyWithTheEngineResult) {
  EXPECT_EQ(call("join_cue_texts", {{"texts", Json::array()}}), Json(""));
  // The line break in "b\nc" becomes a space, while no space is put beside the Chinese characters,
  // not even after the Latin "c".
  EXPECT_EQ(call("join_cue_texts", {{"texts", {"a", "b\nc", "你", "好"}}}), Json("a b c你好"));
  EXPECT_EQ(call("segment_translation_text", {{"translatedText", "  "}, {"config", nullptr}}), Json::array());
  EXPECT_EQ(call("segment_translation_text", {{"translatedText", "Hello there."}}), Json::array({"Hello there."}));
  EXPECT_EQ(call("align_text_to_count", {{"text", "one two three four"}, {"targetCount", 0}}), Json::array());
  // The text has 18 characters with its spaces, so an even half is 9. The gaps lie at 3, 7 and 13,
  // and 7 is the nearest.
  EXPECT_EQ(call("align_text_to_count",
                 {{"text", "one two three four"}, {"targetCount", 2}, {"config", {{"maxCharsPerLine", 100}}}}),
            Json::array({"one two", "three four"}));
  // The largest count is read and handed on; the text has too few words for it.
  EXPECT_EQ(call("align_text_to_count", {{"text", "one two"}, {"targetCount", 18446744073709551615ull}}),
            Json::array({"one two"}));
}

}  // namespace
