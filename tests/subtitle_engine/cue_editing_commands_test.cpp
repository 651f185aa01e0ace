// The six cue-editing commands through the dispatcher: argument reading in
// table order, the element limit, and replies written in field order.
#include <gtest/gtest.h>

#include "subtitle_engine/cue_edit_types.hpp"
#include "subtitle_engine/cue_editing_fixture.hpp"
#include "support/dispatch_sync.hpp"

using namespace tessaline;
using tessaline::testing::call_json;
using tessaline::testing::cue;

namespace {

// The form in which call_json hands back a failed command, so a test can compare the whole reply
// with one value.
Json err(const std::string& message) { return Json{{"error", message}}; }

// Keeps the order of the list, so a test can send cues out of time order and see whether the
// command sorts them.
Json elements_json(const std::vector<TextElementInput>& list) {
  Json out = Json::array();
  for (const auto& e : list) out.push_back(write_text_element(e));
  return out;
}

// Cue i has id "c" + i, starts at 2i and lasts 1 s, so neighbours are 1 s apart and already
// sorted. With 5001 cues the last ends at 10001, well inside the timeline end of 1e5 used with it.
Json track(std::size_t count) {
  std::vector<TextElementInput> list;
  for (std::size_t i = 0; i < count; ++i) {
    list.push_back(cue(std::string(1, 'c').append(std::to_string(i)), 2.0 * static_cast<double>(i), 1.0, "text"));
  }
  return elements_json(list);
}

// Returns the keys in the object's own order. The replies are expected to list "ok" before
// "elements", so a reply sorted by name would fail the comparison.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// The dispatcher is built from app, so app has to be declared before it. The framework makes a new
// fixture for each test, so no test sees another's dispatcher.
class CueCommands : public ::testing::Test {
 protected:
  Json call(const std::string& name, const Json& args) { return call_json(dispatcher, name, args); }

  AppHandle app{nullptr};
  Dispatcher dispatcher{app};
  // B comes first although it starts later, so replies that list A's text first show that the
  // command sorted its input. A ends at 1.0 and B starts at 2.0, which leaves a gap of 1 s for an
  // added cue.
  const Json two = elements_json({cue("B", 2.0, 1.0, "world"), cue("A", 0.0, 1.0, "Hello there")});
};

}  // namespace

// Sends a valid call for each command and checks both the record's shape and the resulting texts.
// "Hello there" has 11 characters: caret 6 cuts it after the space, and the selection 6 to 11
// moves "there" in front of "world". Frame length and timeline end are also given as whole
// numbers, which must be accepted as f64.
TEST_F(CueCommands, EachCommandAnswersWithItsRecord) {
  struct Case {
    std::string command;
    Json args;
    std::vector<std::string> contents;  // empty for the capabilities
  } cases[] = {
      {"get_subtitle_cue_capabilities",
       {{"elements", two}, {"targetCueId", "A"}, {"frameDuration", 0.04}, {"timelineEnd", 10}},
       {}},
      {"split_subtitle_cue_at_caret",
       {{"elements", two}, {"targetCueId", "A"}, {"caretIndex", 6}, {"frameDuration", 0}, {"timedTokens", nullptr}},
       {"Hello ", "there", "world"}},
      {"merge_subtitle_cue_down", {{"elements", two}, {"targetCueId", "A"}}, {"Hello there world"}},
      {"move_partial_cue_to_neighbor",
       {{"elements", two}, {"targetCueId", "A"}, {"selectionStart", 6}, {"selectionEnd", 11}, {"direction", "next"}},
       {"Hello ", "there world"}},
      {"add_subtitle_cue_below",
       {{"elements", two}, {"targetCueId", "A"}, {"frameDuration", 0.04}, {"timelineEnd", 10}},
       {"Hello there", "", "world"}},
      {"delete_subtitle_cue", {{"elements", two}, {"targetCueId", "A"}}, {"world"}},
  };
  for (const auto& c : cases) {
    Json reply = call(c.command, c.args);
    // The capabilities reply has only two flags and no element list. Comparing its text also fixes
    // the order of the flags.
    if (c.contents.empty()) {
      EXPECT_EQ(reply.dump(), R"({"canMergeDown":true,"canAddLine":true})") << c.command;
      continue;
    }
    // Stops the test when the record has another shape, since the checks below look up these keys.
    ASSERT_EQ(keys_of(reply), (std::vector<std::string>{"ok", "elements", "nextSelectedElementId", "reason"}))
        << c.command << ": " << reply.dump();
    EXPECT_EQ(reply["ok"], true) << c.command;
    // On success the reason is written as null; the key itself must not be left out.
    EXPECT_TRUE(reply["reason"].is_null()) << c.command;
    std::vector<std::string> got;
    for (const auto& e : reply["elements"]) {
      // A count is enough to notice a field that was dropped from or added to the written element.
      EXPECT_EQ(keys_of(e).size(), 21u) << c.command;
      got.push_back(e["content"]);
    }
    EXPECT_EQ(got, c.contents) << c.command;
  }
}

// These arguments have the right types, so reading them succeeds and the edit itself says no.
// Caret -1 fits an i32 and "up" is a string; both are turned down later, with ok false and a
// reason instead of an error. An empty id is looked up like another id and simply is not found.
TEST_F(CueCommands, RefusalsAreRepliesNotErrors) {
  struct Case {
    std::string command;
    Json args;
    Json expected_reason;
  } cases[] = {
      {"split_subtitle_cue_at_caret",
       {{"elements", two}, {"targetCueId", "A"}, {"caretIndex", -1}, {"frameDuration", 0}},
       "invalid_caret"},
      {"move_partial_cue_to_neighbor",
       {{"elements", two}, {"targetCueId", "A"}, {"selectionStart", 2}, {"selectionEnd", 4}, {"direction", "up"}},
       "invalid_direction"},
      {"merge_subtitle_cue_down", {{"elements", Json::array()}, {"targetCueId", "A"}}, "cue_not_found"},
      {"delete_subtitle_cue", {{"elements", two}, {"targetCueId", ""}}, "cue_not_found"},
  };
  for (const auto& c : cases) {
    Json reply = call(c.command, c.args);
    EXPECT_EQ(reply["ok"], false) << c.command;
    EXPECT_EQ(reply["reason"], c.expected_reason) << c.command;
  }
  // Capabilities have no reason field, so an unknown target shows only as two false flags.
  EXPECT_EQ(call("get_subtitle_cue_capabilities",
                 {{"elements", two}, {"targetCueId", "nope"}, {"frameDuration", 0}, {"timelineEnd", 0}}),
            Json::parse(R"({"canMergeDown":false,"canAddLine":false})"));
}

// Each row expects the complete error text, which names one argument only. Where two arguments are
// bad, as with caret 2147483648 and tokens 5, the caret must be the one named because it is read
// first.
TEST_F(CueCommands, ArgumentsAreReadInTableOrder) {
  // For a missing key the reason repeats the command and key already named in front of it, so
  // those rows pass a longer reason.
  auto arg_error = [](const std::string& key, const std::string& command, const std::string& reason) {
    return err("invalid args `" + key + "` for command `" + command + "`: " + reason);
  };
  const std::string split = "split_subtitle_cue_at_caret";
  const std::string move = "move_partial_cue_to_neighbor";
  const std::string add = "add_subtitle_cue_below";
  Json bad_element = two;
  // Only the second element is damaged: one valid element in front of it does not save the list,
  // and the message names the field without its position.
  bad_element[1].erase("opacity");
  struct Case {
    const char* what;
    std::string command;
    Json args;
    Json expected;
  } cases[] = {
      {"missing elements",
       "delete_subtitle_cue",
       {{"targetCueId", "A"}},
       arg_error("elements", "delete_subtitle_cue", "command delete_subtitle_cue missing required key elements")},
      {"elements null",
       "merge_subtitle_cue_down",
       {{"elements", nullptr}, {"targetCueId", "A"}},
       arg_error("elements", "merge_subtitle_cue_down", "invalid type: null, expected a sequence")},
      {"a bad element fails the whole list",
       "merge_subtitle_cue_down",
       {{"elements", bad_element}, {"targetCueId", "A"}},
       arg_error("elements", "merge_subtitle_cue_down", "missing field `opacity`")},
      {"target id must be a string",
       "delete_subtitle_cue",
       {{"elements", two}, {"targetCueId", 1}},
       arg_error("targetCueId", "delete_subtitle_cue", "invalid type: integer `1`, expected a string")},
      {"bad caret before bad tokens",
       split,
       {{"elements", two},
        {"targetCueId", "A"},
        {"caretIndex", 2147483648LL},
        {"frameDuration", 0},
        {"timedTokens", 5}},
       arg_error("caretIndex", split, "invalid value: integer `2147483648`, expected i32")},
      {"caret written with a fraction",
       split,
       {{"elements", two}, {"targetCueId", "A"}, {"caretIndex", 3.0}, {"frameDuration", 0}},
       arg_error("caretIndex", split, "invalid type: floating point `3.0`, expected i32")},
      {"tokens that are not an array",
       split,
       {{"elements", two}, {"targetCueId", "A"}, {"caretIndex", 1}, {"frameDuration", 0}, {"timedTokens", "none"}},
       arg_error("timedTokens", split, "invalid type: string \"none\", expected a sequence")},
      {"frame length as digits",
       add,
       {{"elements", two}, {"targetCueId", "A"}, {"frameDuration", "0.04"}, {"timelineEnd", 10}},
       arg_error("frameDuration", add, "invalid type: string \"0.04\", expected f64")},
      {"timeline end null",
       add,
       {{"elements", two}, {"targetCueId", "A"}, {"frameDuration", 0}, {"timelineEnd", nullptr}},
       arg_error("timelineEnd", add, "invalid type: null, expected f64")},
      {"selection end missing",
       move,
       {{"elements", two}, {"targetCueId", "A"}, {"selectionStart", 0}, {"direction", "next"}},
       arg_error("selectionEnd", move, "command " + move + " missing required key selectionEnd")},
      {"direction must be a string",
       move,
       {{"elements", two}, {"targetCueId", "A"}, {"selectionStart", 0}, {"selectionEnd", 1}, {"direction", nullptr}},
       arg_error("direction", move, "invalid type: null, expected a string")},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args), c.expected) << c.what;

  // Accepted: the largest caret, integer frame lengths, tokens missing or null, keys the command does not take.
  for (const Json& tokens : {Json(nullptr), Json::array()}) {
    // Built anew for each token value, so the call without tokens really has none. The "extra" key
    // must be ignored.
    Json args = {
        {"elements", two}, {"targetCueId", "A"}, {"caretIndex", 2147483647}, {"frameDuration", 0}, {"extra", {1}}};
    // The answer without tokens is the yardstick: null and an empty array must both give the same
    // reply.
    Json without = call(split, args);
    args["timedTokens"] = tokens;
    EXPECT_EQ(call(split, args), without);
    // The caret 2147483647 lies far beyond the 11 characters of the target but fits an i32, so it
    // gets past the reading and is refused by the edit. The reason differs from the
    // "invalid_caret" given for -1.
    EXPECT_EQ(without["reason"], "boundary_caret");
  }
}

// Fixes the limit at 5000 elements inclusive and its place in the order: after the arguments are
// read, before the target is looked up. Going over it is an error, not a reply with ok false.
TEST_F(CueCommands, ElementLimitIsJudgedAfterReading) {
  const Json at_limit = track(5000);
  Json over_limit = track(5001);
  const std::string limit = "Subtitle cue payload exceeds limit";

  // The ids run from c0 to c4999, so this deletes the last cue of a list exactly at the limit.
  EXPECT_EQ(call("delete_subtitle_cue", {{"elements", at_limit}, {"targetCueId", "c4999"}})["ok"], true);
  EXPECT_EQ(
      call("get_subtitle_cue_capabilities",
           {{"elements", at_limit}, {"targetCueId", "c0"}, {"frameDuration", 0}, {"timelineEnd", 1e5}})["canMergeDown"],
      true);
  // The id "nope" is not in the list, yet the answer is the limit error and not "cue_not_found",
  // which shows that the count is checked before the lookup.
  for (const std::string command : {"merge_subtitle_cue_down", "delete_subtitle_cue"}) {
    EXPECT_EQ(call(command, {{"elements", over_limit}, {"targetCueId", "nope"}}), err(limit)) << command;
  }
  // From here on c1 exists and the other arguments are sound, so the element count is the only
  // ground for refusal.
  EXPECT_EQ(call("split_subtitle_cue_at_caret",
                 {{"elements", over_limit}, {"targetCueId", "c1"}, {"caretIndex", 1}, {"frameDuration", 0}}),
            err(limit));
  EXPECT_EQ(call("move_partial_cue_to_neighbor", {{"elements", over_limit},
                                                  {"targetCueId", "c1"},
                                                  {"selectionStart", 0},
                                                  {"selectionEnd", 1},
                                                  {"direction", "previous"}}),
            err(limit));
  EXPECT_EQ(call("add_subtitle_cue_below",
                 {{"elements", over_limit}, {"targetCueId", "c1"}, {"frameDuration", 0}, {"timelineEnd", 1e5}}),
            err(limit));
  EXPECT_EQ(call("get_subtitle_cue_capabilities",
                 {{"elements", over_limit}, {"targetCueId", "c1"}, {"frameDuration", 0}, {"timelineEnd", 1e5}}),
            err(limit));
  // The list is too long and the target id is missing; the missing argument wins because the limit
  // is judged only once reading is complete.
  EXPECT_EQ(call("merge_subtitle_cue_down", {{"elements", over_limit}}),
            err("invalid args `targetCueId` for command `merge_subtitle_cue_down`: command merge_subtitle_cue_down "
                "missing required key targetCueId"));
}
