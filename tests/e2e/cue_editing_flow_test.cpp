// A caption-editing session through the command tool: cues built from a
// transcript, turned into timeline elements the way the interface does it,
// then split, merged back, a word moved on, a cue added below and deleted.
// No word may be lost or duplicated and cue times must stay ordered.
#include <gtest/gtest.h>

#include <sstream>

#include "subtitle_engine/interface_element.hpp"
#include "support/invoke_process.hpp"

using namespace tessaline;
using namespace tessaline::testing;

namespace {

const char* kTranscript =
    "Welcome back to the channel. Today we are going to look at how subtitles are made, from the raw "
    "transcript to the final cues. First, the speech is turned into words with timings. Then those words "
    "are grouped into sentences and clauses, and finally into cues that fit on the screen.";

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// Word tokens as a recogniser gives them: punctuation glued to the word,
// spacing tokens between words, a longer pause after each sentence.
Json transcript_tokens() {
  Json tokens = Json::array();
  double t = 0.4;
  for (const auto& w : words_of(kTranscript)) {
    tokens.push_back({{"token", w},
                      {"type", "word"},
                      {"start", t},
                      {"end", t + 0.3},
                      {"speakerId", "S1"},
                      {"confidence", 0.97},
                      {"rawType", "word"}});
    t += 0.3;
    tokens.push_back({{"token", " "}, {"type", "spacing"}, {"start", t}, {"end", t + 0.05}});
    t += w.back() == '.' ? 0.7 : 0.05;
  }
  return tokens;
}

// One command through the tool's session mode (the list travels on stdin).
Json invoke(const std::string& name, const Json& args) {
  auto result = invoke_session({{{"cmd", name}, {"args", args}}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  auto lines = result.lines();
  EXPECT_EQ(lines.size(), 1u) << result.out;
  return lines.empty() ? Json() : lines.front();
}

// What the interface keeps of engine cues: one text element per cue.
Json cues_to_elements(const Json& cues) {
  Json elements = Json::array();
  for (std::size_t i = 0; i < cues.size(); ++i) {
    const Json& c = cues[i];
    std::string content;
    for (const auto& line : c["lines"]) {
      if (!content.empty()) content += '\n';
      content += line.get<std::string>();
    }
    std::string id = "cue-";
    id += std::to_string(i);
    std::string name = "Subtitle ";
    name += std::to_string(i + 1);
    elements.push_back(interface_text_element({.id = id,
                                               .name = name,
                                               .start_time = c["startTime"],
                                               .duration = c["endTime"].get<double>() - c["startTime"].get<double>(),
                                               .content = content,
                                               .sentence_index = c["sentenceIndex"],
                                               .clause_group_index = c["clauseGroupIndex"],
                                               .clause_group_id = c["clauseGroupId"]}));
  }
  return elements;
}

std::vector<std::string> all_words(const Json& elements) {
  std::vector<std::string> words;
  for (const auto& e : elements) {
    for (auto& w : words_of(e["content"].get<std::string>())) words.push_back(w);
  }
  return words;
}

// Starts ascend and no cue runs into the next one.
void expect_ordered(const Json& elements, const std::string& step) {
  for (std::size_t i = 1; i < elements.size(); ++i) {
    const double previous_end = elements[i - 1]["startTime"].get<double>() + elements[i - 1]["duration"].get<double>();
    EXPECT_LE(elements[i - 1]["startTime"].get<double>(), elements[i]["startTime"].get<double>())
        << step << " at " << i;
    EXPECT_LE(previous_end, elements[i]["startTime"].get<double>() + 1e-6) << step << " at " << i;
  }
}

std::size_t index_of(const Json& elements, const std::string& id) {
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i]["id"] == id) return i;
  }
  ADD_FAILURE() << "no element " << id;
  return 0;
}

// An edit that must succeed; answers its element list.
Json edit(const std::string& name, Json args, const std::string& step) {
  Json reply = invoke(name, args);
  EXPECT_EQ(reply["ok"], true) << step << ": " << reply.dump();
  EXPECT_TRUE(reply["reason"].is_null()) << step;
  expect_ordered(reply["elements"], step);
  for (const auto& e : reply["elements"]) EXPECT_EQ(e.size(), 21u) << step << ": only the record's keys come back";
  return reply;
}

}  // namespace

TEST(CueEditingFlow, EditingBuiltCuesKeepsEveryWordOnceAndTimesOrdered) {
  const Json tokens = transcript_tokens();
  const Json cues = invoke("build_subtitle_blocks_from_timed_tokens",
                           {{"tokens", tokens}, {"config", {{"maxLines", 2}, {"maxCharsPerLine", 42}}}});
  ASSERT_TRUE(cues.is_array()) << cues.dump();
  ASSERT_GE(cues.size(), 3u);
  Json elements = cues_to_elements(cues);
  const std::vector<std::string> words = all_words(elements);
  ASSERT_EQ(words, words_of(kTranscript));
  const double timeline_end = tokens.back()["end"].get<double>() + 3.0;

  // Split the second cue after its first word, timed by the transcript.
  const std::string target = elements[1]["id"];
  const std::string original = elements[1]["content"];
  const double original_end = elements[1]["startTime"].get<double>() + elements[1]["duration"].get<double>();
  const auto caret = static_cast<std::int32_t>(words_of(original).front().size() + 1);
  Json split = edit("split_subtitle_cue_at_caret",
                    {{"elements", elements},
                     {"targetCueId", target},
                     {"caretIndex", caret},
                     {"frameDuration", 1.0 / 25},
                     {"timedTokens", tokens}},
                    "split");
  elements = split["elements"];
  ASSERT_EQ(elements.size(), cues.size() + 1);
  const std::size_t at = index_of(elements, target);
  EXPECT_EQ(elements[at + 1]["id"], split["nextSelectedElementId"]);
  EXPECT_EQ(elements[at]["content"].get<std::string>() + elements[at + 1]["content"].get<std::string>(), original);
  EXPECT_EQ(all_words(elements), words);
  // Every word lasts 0.3 s, so the cut lies at the end of the cue's first word, to the nearest frame.
  EXPECT_NEAR(elements[at + 1]["startTime"].get<double>() - elements[at]["startTime"].get<double>(), 0.3, 0.02 + 1e-9);

  // Capabilities of the first part, then merge it back with the second.
  EXPECT_EQ(invoke("get_subtitle_cue_capabilities", {{"elements", elements},
                                                     {"targetCueId", target},
                                                     {"frameDuration", 1.0 / 25},
                                                     {"timelineEnd", timeline_end}})["canMergeDown"],
            true);
  elements = edit("merge_subtitle_cue_down", {{"elements", elements}, {"targetCueId", target}}, "merge")["elements"];
  ASSERT_EQ(elements.size(), cues.size());
  EXPECT_EQ(elements[at]["content"], original);
  EXPECT_NEAR(elements[at]["startTime"].get<double>() + elements[at]["duration"].get<double>(), original_end, 1e-9);
  EXPECT_EQ(all_words(elements), words);

  // Move the last word of the first cue to the start of the second.
  const std::string first_text = elements[0]["content"];
  const auto chars = static_cast<std::int32_t>(first_text.size());  // the transcript is ASCII
  const auto last_space = static_cast<std::int32_t>(first_text.find_last_of(" \n"));
  const std::string moved_word = first_text.substr(static_cast<std::size_t>(last_space) + 1);
  Json moved = edit("move_partial_cue_to_neighbor",
                    {{"elements", elements},
                     {"targetCueId", elements[0]["id"]},
                     {"selectionStart", last_space + 1},
                     {"selectionEnd", chars},
                     {"direction", "next"}},
                    "move");
  EXPECT_EQ(words_of(moved["elements"][1]["content"]).front(), moved_word);
  EXPECT_EQ(moved["elements"][0]["startTime"], elements[0]["startTime"]) << "moving text moves no time";
  elements = moved["elements"];
  EXPECT_EQ(all_words(elements), words);

  // Add an empty cue below the last one, then delete it again.
  const std::string last = elements.back()["id"];
  Json added =
      edit("add_subtitle_cue_below",
           {{"elements", elements}, {"targetCueId", last}, {"frameDuration", 1.0 / 25}, {"timelineEnd", timeline_end}},
           "add");
  elements = added["elements"];
  ASSERT_EQ(elements.back()["id"], added["nextSelectedElementId"]);
  EXPECT_EQ(elements.back()["content"], "");
  EXPECT_NEAR(elements.back()["startTime"].get<double>() + elements.back()["duration"].get<double>(), timeline_end,
              1e-9);
  EXPECT_EQ(elements.back()["clauseGroupId"], elements[elements.size() - 2]["clauseGroupId"]);

  Json deleted =
      edit("delete_subtitle_cue", {{"elements", elements}, {"targetCueId", added["nextSelectedElementId"]}}, "delete");
  EXPECT_EQ(deleted["nextSelectedElementId"], last);
  elements = deleted["elements"];
  ASSERT_EQ(elements.size(), cues.size());
  EXPECT_EQ(all_words(elements), words);
}

TEST(CueEditingFlow, ErrorsAndLimitsReachTheToolAsErrorLines) {
  Json over = Json::array();
  Json element = {{"id", "x"},
                  {"name", "Subtitle"},
                  {"type", "text"},
                  {"duration", 1},
                  {"startTime", 0},
                  {"trimStart", 0},
                  {"trimEnd", 0},
                  {"content", "a"},
                  {"fontSize", 1},
                  {"fontFamily", "Arial"},
                  {"color", "#fff"},
                  {"backgroundColor", "transparent"},
                  {"textAlign", "center"},
                  {"fontWeight", "bold"},
                  {"fontStyle", "normal"},
                  {"textDecoration", "none"},
                  {"transform", {1, {0, 0}, 0}},
                  {"opacity", 1}};
  for (int i = 0; i < 5001; ++i) over.push_back(element);
  EXPECT_EQ(invoke("delete_subtitle_cue", {{"elements", over}, {"targetCueId", "x"}}),
            Json({{"error", "Subtitle cue payload exceeds limit"}}));
  EXPECT_EQ(invoke("delete_subtitle_cue", {{"elements", Json::array({element})}, {"targetCueId", "x"}})["ok"], true);
}
