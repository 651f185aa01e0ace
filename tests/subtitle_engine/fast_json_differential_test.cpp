// The command boundary reads arguments straight from the parser's tape and
// writes replies straight into text. Both must answer exactly as the
// document tree does: the same records, the same errors, the same bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "lib/command.hpp"
#include "lib/json_text.hpp"
#include "lib/json_write.hpp"
#include "subtitle_engine/cue_edit_types.hpp"
#include "subtitle_engine/interface_element.hpp"
#include "subtitle_engine/types.hpp"
#include "support/random_json.hpp"

using namespace tessaline;
using tessaline::testing::Generator;

namespace {

// Both ways of reading one argument text, for one key and record type: the
// written record (by the tree writer) or the error message.
template <class T, class Write>
std::pair<std::string, std::string> read_both(const std::string& text, const std::string& key, Write write) {
  // Success and failure become one string with different prefixes, so a single comparison covers
  // the record, the error text and which of the two came back.
  auto describe = [&](const Result<T>& r) { return r ? "ok " + write(*r) : "error " + r.error(); };
  auto tree = parse_command_arguments(text);
  // When the tree refuses the text, the pair is equal only if the fast parser refuses it too.
  if (!tree) return {"unparsed", ParsedJson::parse(text) ? "parsed" : "unparsed"};
  auto fast = ParsedJson::parse(text);
  // The tree has accepted the text by now, so a refusal here returns two different strings and
  // fails the caller's comparison.
  if (!fast) return {"parsed", "unparsed"};
  // Both sides use the same command name, so an error that mentions it cannot differ for that
  // reason.
  Args slow_args("cmd", std::move(tree).value());
  Args fast_args("cmd", std::move(*fast));
  return {describe(slow_args.required<T>(key)), describe(fast_args.required<T>(key))};
}

// The elements travel inside a default CueEditResult. The wrapper is the same for both readers, so
// a difference in the text comes from the elements.
std::string write_elements(const std::vector<TextElementInput>& elements) {
  CueEditResult r;
  r.elements = elements;
  return write_cue_edit_result_text(r);
}

// Fields are written by position, with null for a missing optional, so a value that only one
// reader picked up shows as a difference in its own slot.
std::string write_tokens(const std::vector<engine::TimedTokenInput>& tokens) {
  Json out = Json::array();
  for (const auto& t : tokens) {
    out.push_back({t.token, t.type, t.start, t.end, t.speaker_id ? Json(*t.speaker_id) : Json(),
                   t.confidence ? Json(*t.confidence) : Json(), t.raw_type ? Json(*t.raw_type) : Json()});
  }
  return out.dump();
}

std::string write_config(const engine::SegmentationConfigInput& c) {
  auto opt = [](const auto& v) { return v ? Json(*v) : Json(); };
  return Json::array({opt(c.ignore_pause_ms), opt(c.soft_pause_ms), opt(c.hard_pause_ms), opt(c.target_cue_ms),
                      opt(c.max_cue_ms), opt(c.max_lines), opt(c.max_chars_per_line), opt(c.min_duration_ms),
                      opt(c.max_duration_ms), opt(c.max_word_duration_ms), opt(c.source_language), opt(c.max_cues)})
      .dump();
}

// Integer division groups the elements in threes: 1 and 2 get "g0", 3 gets "g1". Only the text is
// random, so an unmutated sample stays a well-formed record.
Json sample_element(Generator& g, int i) {
  return tessaline::testing::interface_text_element({"e" + std::to_string(i), "Cue " + std::to_string(i), Json(i * 2.5),
                                                     Json(2.0), g.text(), Json(i), Json(i / 3),
                                                     Json("g" + std::to_string(i / 3))});
}

Json sample_token(Generator& g, int i) {
  return {{"token", g.text()}, {"type", "word"},    {"start", i * 0.3}, {"end", i * 0.3 + 0.25},
          {"speakerId", "S1"}, {"confidence", 0.9}, {"rawType", "word"}};
}

// The seed is fixed, so a failing round comes out the same on the next run. Every round builds one
// argument text and reads its members as several types, comparing values as well as refusals.
TEST(FastJson, ReadersAgreeWithTheDocumentTreeOnGeneratedRecords) {
  Generator g(20261217);
  for (int round = 0; round < 3000; ++round) {
    Json elements = Json::array();
    for (int i = g.pick(4); i > 0; --i)
      elements.push_back(g.pick(3) == 0 ? g.mutate(sample_element(g, i)) : sample_element(g, i));
    Json tokens = Json::array();
    for (int i = g.pick(4); i > 0; --i)
      tokens.push_back(g.pick(3) == 0 ? g.mutate(sample_token(g, i)) : sample_token(g, i));
    // The config is mutated in every round and several of its limits are arbitrary scalars, so
    // wrong types and odd numbers are common here.
    Json config = g.mutate(Json{{"maxLines", g.scalar()},
                                {"maxCharsPerLine", g.pick(50)},
                                {"sourceLanguage", "zh"},
                                {"hardPauseMs", g.scalar()},
                                {"maxCues", g.scalar()}});
    // Now and then a whole list is replaced by an arbitrary value, which tests the readers on
    // something other than an array of records.
    Json args = {{"elements", g.pick(10) == 0 ? g.value(0) : elements},
                 {"timedTokens", g.pick(10) == 0 ? g.value(0) : tokens},
                 {"config", config},
                 {"caretIndex", g.scalar()},
                 {"targetCount", g.scalar()},
                 {"frameDuration", g.scalar()},
                 {"small", g.scalar()}};
    // Removing a required key makes both sides report it as missing, and the two messages must
    // match.
    if (g.pick(5) == 0) args.erase("elements");
    const std::string text = args.dump();
    const std::string label = "round " + std::to_string(round) + ": " + text.substr(0, 300);

    // The tree's answer comes first in the pair. ASSERT stops at the first difference, before the
    // two strings are reused for the next member.
    auto [slow, fast] = read_both<std::vector<TextElementInput>>(text, "elements", write_elements);
    ASSERT_EQ(fast, slow) << label;
    std::tie(slow, fast) = read_both<std::vector<engine::TimedTokenInput>>(text, "timedTokens", write_tokens);
    ASSERT_EQ(fast, slow) << label;
    std::tie(slow, fast) = read_both<engine::SegmentationConfigInput>(text, "config", write_config);
    ASSERT_EQ(fast, slow) << label;
    auto number = [](const auto& v) { return Json(v).dump(); };
    std::tie(slow, fast) = read_both<std::int32_t>(text, "caretIndex", number);
    ASSERT_EQ(fast, slow) << label;
    std::tie(slow, fast) = read_both<std::uint64_t>(text, "targetCount", number);
    ASSERT_EQ(fast, slow) << label;
    std::tie(slow, fast) = read_both<double>(text, "frameDuration", number);
    ASSERT_EQ(fast, slow) << label;
    // The same arbitrary scalar is read as an 8-bit integer and then as an optional string, so
    // range and type refusals are compared on one value.
    std::tie(slow, fast) = read_both<std::uint8_t>(text, "small", number);
    ASSERT_EQ(fast, slow) << label;
    std::tie(slow, fast) = read_both<std::optional<std::string>>(
        text, "small", [](const auto& v) { return v ? *v : std::string("absent"); });
    ASSERT_EQ(fast, slow) << label;
    // Reading the config as Json compares the document itself rather than a record made from it.
    std::tie(slow, fast) = read_both<Json>(text, "config", [](const Json& v) { return v.dump(); });
    ASSERT_EQ(fast, slow) << label;
  }
}

// An element's members as text in any order, some written twice (the same
// value, another good one or a bad one), also inside the transform: read in
// the text's order when every value is good, otherwise by the ordered rules.
std::string shuffled_object(Generator& g, const Json& record, int depth) {
  std::vector<std::string> members;
  for (const auto& [key, value] : record.items()) {
    // Objects up to two levels below the element are shuffled as well; deeper ones are dumped as
    // they are.
    const std::string written = value.is_object() && depth < 2 ? shuffled_object(g, value, depth + 1) : value.dump();
    members.push_back(Json(key).dump() + ":" + written);
    if (g.pick(6) == 0) {
      const Json other = g.pick(2) == 0 ? g.scalar() : value;
      // The repeat may land before or after the original, which was just appended, so either of
      // them can be the last one written.
      members.insert(members.begin() + g.pick(static_cast<int>(members.size()) + 1),
                     Json(key).dump() + ":" + other.dump());
    }
  }
  // Walks from the back and swaps only some of the members, so many keep their place and the order
  // is often nearly the usual one.
  for (std::size_t i = members.size(); i > 1; --i) {
    if (g.pick(3) == 0) std::swap(members[i - 1], members[g.pick(static_cast<int>(i))]);
  }
  std::string text = "{";
  // A size above 1 means a member already follows the brace, so the first gets no comma and an
  // empty record gives "{}".
  for (const auto& member : members) text += (text.size() > 1 ? "," : "") + member;
  return text + "}";
}

// The text is put together by hand because a Json object holds each key once and would lose the
// repeats.
TEST(FastJson, ElementMembersInAnyOrderAndRepeatedReadAlike) {
  Generator g(1412);
  int good = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = R"({"elements":[)";
    for (int i = g.pick(3) + 1; i > 0; --i) {
      Json element = sample_element(g, i);
      if (g.pick(4) == 0) element = g.mutate(element);
      text += shuffled_object(g, element, 0) + (i > 1 ? "," : "");
    }
    text += "]}";
    auto [slow, fast] = read_both<std::vector<TextElementInput>>(text, "elements", write_elements);
    ASSERT_EQ(fast, slow) << "round " << round << ": " << text.substr(0, 400);
    // The two answers are equal at this point, so looking at one of them is enough to count the
    // rounds that were read.
    if (slow.starts_with("ok ")) ++good;
  }
  EXPECT_GT(good, 300);  // both paths are exercised: records read whole, and refused
  EXPECT_LT(good, 2700);
}

TEST(FastJson, TextsTheTreeRefusesAreLeftToIt) {
  // Repeated keys keep the last value, as the tree does.
  auto [slow, fast] = read_both<std::uint64_t>(R"({"targetCount":1,"targetCount":2})", "targetCount",
                                               [](std::uint64_t v) { return std::to_string(v); });
  // The literal is needed as well: two readers that both kept the first value would still agree
  // with each other.
  EXPECT_EQ(slow, "ok 2");
  EXPECT_EQ(fast, slow);
  // What the fast parser does not take goes through the tree: numbers past
  // 64 bits, broken escapes, bad UTF-8, trailing bytes, deep nesting.
  const std::vector<std::string> refused = {
      R"({"a":18446744073709551616})", R"({"a":"\ud800"})", "{\"a\":\"\xff\"}",
      std::string("{\"a\":1}\0x", 9),  R"({"a":1} x)",      std::string(100, '[') + std::string(100, ']')};
  // Only the fast parser's refusal is checked here. The text with a NUL is built with an explicit
  // length of 9, seven for the object, one for the NUL and one for the x, since a plain C string
  // would end at the NUL.
  for (const std::string& text : refused) {
    EXPECT_FALSE(ParsedJson::parse(text)) << text;
  }
}

TEST(FastJson, FixturesReadTheSameBothWays) {
  for (const char* name : {"english_interview.json", "chinese_talk.json"}) {
    std::ifstream in(std::string(TESSALINE_SOURCE_DIR) + "/tests/fixtures/segmentation/" + name);
    std::stringstream buffer;
    buffer << in.rdbuf();
    // The fixture is a bare value, so it is wrapped in an object to give it a key. If the file
    // cannot be opened, nothing follows the colon and the text does not parse.
    const std::string text = "{\"tokens\":" + buffer.str() + "}";
    auto [slow, fast] = read_both<std::vector<engine::TimedTokenInput>>(text, "tokens", write_tokens);
    // Two equal errors would satisfy the comparison below, so success is required first.
    EXPECT_EQ(slow.substr(0, 3), "ok ") << name;
    EXPECT_EQ(fast, slow) << name;
  }
}

TEST(FastJson, WritersGiveTheTreesBytes) {
  Generator g(7);
  for (int round = 0; round < 2000; ++round) {
    CueEditResult result;
    result.ok = g.pick(2) == 0;
    for (int i = g.pick(4); i > 0; --i) {
      auto element = read_text_element(sample_element(g, i));
      ASSERT_TRUE(element) << element.error();
      const Json duration = g.scalar();
      // One third has no finite decimal form, so both writers must choose the same digits for it.
      element->duration = duration.is_number() ? duration.get<double>() : 1.0 / 3.0;
      // NaN has no JSON number form, and both writers must put the same thing in its place. The
      // line below adds negative zero and powers of two from 2^-100 to 2^99, where the sign and
      // the exponent form matter.
      element->start_time = g.pick(5) == 0 ? std::numeric_limits<double>::quiet_NaN() : g.pick(100) * 0.1;
      element->transform.rotate = g.pick(5) == 0 ? -0.0 : std::ldexp(1.0, g.pick(200) - 100);
      if (g.pick(2) == 0) element->sentence_index.reset();
      if (g.pick(2) == 0) element->clause_group_id.reset();
      result.elements.push_back(*element);
    }
    if (g.pick(2) == 0) result.next_selected_element_id = g.text();
    if (g.pick(2) == 0) result.reason = g.text();
    const std::string fast = write_cue_edit_result_text(result);
    EXPECT_EQ(fast, write_cue_edit_result(CueEditResult(result)).dump()) << "round " << round;

    // The list may be empty, so the text for no cues is compared too.
    std::vector<engine::SubtitleCue> cues(g.pick(3));
    std::vector<std::string> texts;
    for (auto& cue : cues) {
      cue.lines = {g.text(), g.text()};
      const Json start = g.scalar();
      cue.start_time = start.is_number() ? start.get<double>() : 0.01;
      cue.end_time = std::numeric_limits<double>::infinity();
      cue.sentence_index = static_cast<std::size_t>(g.pick(1000));
      cue.clause_group_id = g.text();
      if (g.pick(2) == 0) cue.speaker_id = g.text();
      texts.push_back(g.text());
    }
    EXPECT_EQ(engine::subtitle_cues_to_json_text(cues), engine::subtitle_cues_to_json(cues).dump());
    EXPECT_EQ(engine::string_list_json_text(texts), Json(texts).dump());
  }
  // Invalid UTF-8 fails the same way the tree's dump does.
  std::string out;
  // The byte C3 opens a two-byte UTF-8 sequence, and the bracket after it cannot continue one.
  std::string tree_error, fast_error;
  try {
    (void)Json(std::string("ok\xC3(")).dump();
  } catch (const std::exception& e) {
    tree_error = e.what();
  }
  try {
    append_json_string(out, "ok\xC3(");
  } catch (const std::exception& e) {
    fast_error = e.what();
  }
  // If neither side threw, both messages would be empty and equal, so this keeps the last check
  // from passing without an error.
  EXPECT_FALSE(tree_error.empty());
  EXPECT_EQ(fast_error, tree_error);
}

}  // namespace
