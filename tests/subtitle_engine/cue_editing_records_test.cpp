// Reading timeline text elements in both shapes with their error precedence,
// and writing elements and edit answers with every key in field order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "subtitle_engine/cue_edit_types.hpp"
#include "subtitle_engine/cue_editing_fixture.hpp"

using namespace tessaline;
using tessaline::testing::cue;

namespace {

// This order is used in two ways: as the key order the writer must produce, and as the positions
// of the array shape. Tests below index by number (0 is id, 3 is duration, 16 is transform), so
// inserting or moving a key here shifts them too.
const std::vector<std::string> kElementKeys = {
    "id",        "name",           "type",       "duration", "startTime",       "trimStart",        "trimEnd",
    "content",   "fontSize",       "fontFamily", "color",    "backgroundColor", "textAlign",        "fontWeight",
    "fontStyle", "textDecoration", "transform",  "opacity",  "sentenceIndex",   "clauseGroupIndex", "clauseGroupId"};

// The interface's element: the 21 keys, in an order of its own, plus style keys the record does not hold.
Json interface_element() {
  // Number fields are given as integers on purpose (duration 2, opacity 1), so the tests can show
  // them coming back as 2.0 and 1.0. The surplus style keys must be skipped whatever their value,
  // which is why one of them holds a nested object.
  return Json::parse(R"({
    "strokeColor": "#000000", "strokeWidth": 2, "maxWidth": {"nested": [1, 2]},
    "clauseGroupId": "g1", "opacity": 1, "transform": {"rotate": 0, "position": {"y": 5.5, "x": -1}, "scale": 1},
    "content": "Hello world", "id": "a1", "name": "Subtitle", "type": "text", "duration": 2, "startTime": 1.25,
    "trimStart": 0, "trimEnd": 0, "fontSize": 48, "fontFamily": "Arial", "color": "#ffffff",
    "backgroundColor": "transparent", "textAlign": "center", "fontWeight": "bold", "fontStyle": "normal",
    "textDecoration": "none", "sentenceIndex": 0, "clauseGroupIndex": 7
  })");
}

// Useful for order checks because Json iterates its keys in insertion order; with sorted keys,
// "backgroundColor" would come first and the comparison with the field order would fail.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// A missing key becomes null instead of being left out, so later values keep their positions. Keys
// outside the list are dropped, and the transform is copied as it stands, still an object.
Json positional(const Json& object) {
  Json values = Json::array();
  for (const auto& key : kElementKeys) values.push_back(object.contains(key) ? object[key] : Json(nullptr));
  return values;
}

}  // namespace

// The input order differs from the field order, so a match on the written keys shows that the
// writer sets the order itself. The same written value then serves as the reference for the array
// shape.
TEST(TextElementRecord, ReadsTheInterfaceShapeAndWritesExactlyTheRecordKeysInOrder) {
  auto read = read_text_element(interface_element());
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->id, "a1");
  EXPECT_EQ(read->duration, 2.0);
  EXPECT_EQ(read->start_time, 1.25);
  EXPECT_EQ(read->transform.position.x, -1.0);
  EXPECT_EQ(read->transform.position.y, 5.5);
  EXPECT_EQ(read->sentence_index, 0u);
  EXPECT_EQ(read->clause_group_index, 7u);
  EXPECT_EQ(read->clause_group_id, "g1");

  Json written = write_text_element(*read);
  EXPECT_EQ(keys_of(written), kElementKeys);
  EXPECT_EQ(keys_of(written["transform"]), (std::vector<std::string>{"scale", "position", "rotate"}));
  EXPECT_EQ(keys_of(written["transform"]["position"]), (std::vector<std::string>{"x", "y"}));
  // The exact text also pins the number formats: measures carry a decimal point (2.0, 48.0) while
  // the two indices stay integers (0, 7). Comparing parsed values would not show this, as 2 and
  // 2.0 compare equal.
  EXPECT_EQ(written.dump(),
            R"({"id":"a1","name":"Subtitle","type":"text","duration":2.0,"startTime":1.25,"trimStart":0.0,)"
            R"("trimEnd":0.0,"content":"Hello world","fontSize":48.0,"fontFamily":"Arial","color":"#ffffff",)"
            R"("backgroundColor":"transparent","textAlign":"center","fontWeight":"bold","fontStyle":"normal",)"
            R"("textDecoration":"none","transform":{"scale":1.0,"position":{"x":-1.0,"y":5.5},"rotate":0.0},)"
            R"("opacity":1.0,"sentenceIndex":0,"clauseGroupIndex":7,"clauseGroupId":"g1"})");

  // Arrays of the record's values in field order read the same, nested records included.
  Json as_array = positional(interface_element());
  // Replaces the copied transform object with its array form: scale 1, position as x -1 and y 5.5,
  // rotate 0. Both nested levels are thus read by position.
  as_array[16] = Json::array({1, Json::array({-1, 5.5}), 0});
  auto from_array = read_text_element(as_array);
  ASSERT_TRUE(from_array.ok()) << from_array.error();
  EXPECT_EQ(write_text_element(*from_array), written);
}

// Each row is read twice, once with its null keys removed and once with them present as null,
// because an optional field must treat both the same way.
TEST(TextElementRecord, AcceptedValues) {
  struct Case {
    const char* what;
    Json patch;  // merged into the interface element; null removes a key
    // The keys listed here are the ones compared. The largest index, 18446744073709551615, does
    // not fit a signed 64-bit integer, so it comes through only if the value stays unsigned from
    // reading to writing.
    Json expected_written;
  } cases[] = {
      {"optional fields absent are written as null",
       {{"sentenceIndex", nullptr}, {"clauseGroupIndex", nullptr}, {"clauseGroupId", nullptr}},
       {{"sentenceIndex", nullptr}, {"clauseGroupIndex", nullptr}, {"clauseGroupId", nullptr}}},
      {"an empty clause group id stays a string", {{"clauseGroupId", ""}}, {{"clauseGroupId", ""}}},
      {"the largest index",
       {{"clauseGroupIndex", std::numeric_limits<std::uint64_t>::max()}},
       {{"clauseGroupIndex", std::numeric_limits<std::uint64_t>::max()}}},
      {"no range rule",
       {{"id", ""}, {"duration", -3}, {"opacity", 7}},
       {{"id", ""}, {"duration", -3.0}, {"opacity", 7.0}}},
      {"exponent in a number field", {{"startTime", 1e2}}, {{"startTime", 100.0}}},
  };
  for (const auto& c : cases) {
    // The two inputs differ just where the patch holds a null; for the other rows they are
    // identical.
    Json removed = interface_element();
    Json nulled = interface_element();
    for (auto it = c.patch.begin(); it != c.patch.end(); ++it) {
      if (it.value().is_null()) {
        removed.erase(it.key());
      } else {
        removed[it.key()] = it.value();
      }
      nulled[it.key()] = it.value();
    }
    for (const Json& input : {removed, nulled}) {
      auto read = read_text_element(input);
      ASSERT_TRUE(read.ok()) << c.what << ": " << read.error();
      Json written = write_text_element(*read);
      for (auto it = c.expected_written.begin(); it != c.expected_written.end(); ++it) {
        EXPECT_EQ(written[it.key()], it.value()) << c.what;
      }
    }
  }
}

// Object keys are visited in byte order and the first bad value ends the read; missing fields are
// looked for afterwards, in field order. With color 5 and no id, the color error is therefore the
// one reported. With color and duration both bad, color wins because it sorts first, though
// duration is the earlier field.
TEST(TextElementRecord, ErrorsFollowKeyOrderThenFieldOrder) {
  const Json base = interface_element();
  // Patches first, then removes. Unlike the patches of the accepted values, a null here stays in
  // the element as an explicit null, which is how the null-in-a-text-field row gets its input.
  auto with = [&](Json patch, std::vector<std::string> remove = {}) {
    Json e = base;
    for (auto it = patch.begin(); it != patch.end(); ++it) e[it.key()] = it.value();
    for (const auto& key : remove) e.erase(key);
    return e;
  };
  struct Case {
    const char* what;
    Json input;
    // The wording separates kind from range. An index of -1 is an integer outside u64, so it is an
    // "invalid value"; 2.0 is an "invalid type" even though it is whole. 18446744073709551616 is
    // one more than u64 can hold, so the parser turns it into a floating point number and it is
    // reported as one.
    std::string error;
  } cases[] = {
      {"a key differing in case is skipped", with({{"Id", "a1"}}, {"id"}), "missing field `id`"},
      {"first missing key in field order", with({}, {"opacity", "name"}), "missing field `name`"},
      {"a bad value before a missing key", with({{"color", 5}}, {"id"}),
       "invalid type: integer `5`, expected a string"},
      {"of two bad values the key that sorts first", with({{"color", 5}, {"duration", "2"}}),
       "invalid type: integer `5`, expected a string"},
      {"byte order, not text or field order", with({{"transform", 1}, {"startTime", "x"}}),
       "invalid type: string \"x\", expected f64"},
      {"digits in a number field", with({{"fontSize", "48"}}), "invalid type: string \"48\", expected f64"},
      {"a number in a text field", with({{"fontWeight", 700}}), "invalid type: integer `700`, expected a string"},
      {"null in a text field", with({{"content", nullptr}}), "invalid type: null, expected a string"},
      {"negative index", with({{"sentenceIndex", -1}}), "invalid value: integer `-1`, expected u64"},
      {"index with a fraction", with({{"sentenceIndex", 2.0}}), "invalid type: floating point `2.0`, expected u64"},
      {"index with an exponent", with({{"clauseGroupIndex", Json::parse("1e2")}}),
       "invalid type: floating point `100.0`, expected u64"},
      {"index beyond 64 bits", with({{"sentenceIndex", Json::parse("18446744073709551616")}}),
       "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {"index as digits", with({{"sentenceIndex", "3"}}), "invalid type: string \"3\", expected u64"},
      {"clause group id as a number", with({{"clauseGroupId", 5}}), "invalid type: integer `5`, expected a string"},
      {"transform without rotate", with({{"transform", {{"scale", 1}, {"position", {{"x", 0}, {"y", 0}}}}}}),
       "missing field `rotate`"},
      {"nested keys in byte order too",
       with({{"transform", {{"scale", "s"}, {"position", {{"y", "y"}, {"x", "x"}}}, {"rotate", "r"}}}}),
       "invalid type: string \"x\", expected f64"},
      {"transform null", with({{"transform", nullptr}}), "invalid type: null, expected struct TransformInput"},
      {"position as a string", with({{"transform", {{"scale", 1}, {"position", "0,0"}, {"rotate", 0}}}}),
       "invalid type: string \"0,0\", expected struct TransformPositionInput"},
      {"position missing y", with({{"transform", {{"scale", 1}, {"position", {{"x", 0}}}, {"rotate", 0}}}}),
       "missing field `y`"},
      {"neither object nor array", Json("a1"), "invalid type: string \"a1\", expected struct TextElementInput"},
      {"null element", Json(nullptr), "invalid type: null, expected struct TextElementInput"},
  };
  for (const auto& c : cases) {
    auto read = read_text_element(c.input);
    ASSERT_FALSE(read.ok()) << c.what;
    EXPECT_EQ(read.error(), c.error) << c.what;
  }
}

// Array values are checked one by one before the length is judged, so a bad value hides a wrong
// count. The nested records follow the same length rule with their own field counts.
TEST(TextElementRecord, PositionalShapeNeedsExactlyTheFieldCount) {
  const Json full = positional(interface_element());
  Json shorter = full;
  // The dropped value is the clause group id, which may be absent in the object shape. In the
  // array shape it still has to be there, if only as null, so 20 values are refused.
  shorter.erase(shorter.size() - 1);
  Json longer = full;
  longer.push_back("extra");
  Json longer_with_bad_value = longer;
  // Position 3 is the duration, so the text "2" is met long before the surplus 22nd value.
  longer_with_bad_value[3] = "2";
  Json shorter_with_bad_value = shorter;
  // Position 0 is the id, which must be text; the number 1 fails there before the shortage at the
  // end can be noticed.
  shorter_with_bad_value[0] = 1;
  Json transform_too_short = full;
  // Scale and position are present but rotate is not, so the nested array has 2 of its 3 values.
  transform_too_short[16] = Json::array({1, Json::array({0, 0})});

  struct Case {
    const char* what;
    Json input;
    std::string error;
  } cases[] = {
      {"20 values", shorter, "invalid length 20, expected struct TextElementInput with 21 elements"},
      {"22 values", longer, "invalid length 22, expected struct TextElementInput with 21 elements"},
      {"a bad value is reported before the excess", longer_with_bad_value, "invalid type: string \"2\", expected f64"},
      {"a bad value is reported before the shortage", shorter_with_bad_value,
       "invalid type: integer `1`, expected a string"},
      {"nested record too short", transform_too_short,
       "invalid length 2, expected struct TransformInput with 3 elements"},
  };
  for (const auto& c : cases) {
    auto read = read_text_element(c.input);
    ASSERT_FALSE(read.ok()) << c.what;
    EXPECT_EQ(read.error(), c.error) << c.what;
  }
}

// One bad element fails the whole list with that element's own error, and the error does not say
// which element it was.
TEST(TextElementRecord, ListIsReadWholeOrNotAtAll) {
  Json ten = Json::array();
  for (int i = 0; i < 10; ++i) {
    Json e = interface_element();
    e["id"] = std::string(1, 'e').append(std::to_string(i));
    // The fourth element lacks a required field, with valid elements on both sides of it.
    if (i == 3) e.erase("opacity");
    ten.push_back(e);
  }
  EXPECT_EQ(read_text_element_list(ten).error(), "missing field `opacity`");
  // The key returns at the end of the object, not in its old place, which makes no difference to
  // reading.
  ten[3]["opacity"] = 1;
  auto all = read_text_element_list(ten);
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all->size(), 10u);
  EXPECT_EQ((*all)[9].id, "e9");

  // An empty array is a valid list with no elements, while null and a single element object are
  // refused as not being a sequence.
  EXPECT_TRUE(read_text_element_list(Json::array())->empty());
  EXPECT_EQ(read_text_element_list(Json(nullptr)).error(), "invalid type: null, expected a sequence");
  EXPECT_EQ(read_text_element_list(interface_element()).error(), "invalid type: map, expected a sequence");
}

// Absent values are written as null rather than left out, so an answer has the same four keys
// whether the edit succeeded or not.
TEST(CueEditAnswers, WrittenInFieldOrderWithNullsPresent) {
  CueEditResult refused{false, {}, std::nullopt, std::nullopt};
  EXPECT_EQ(write_cue_edit_result(std::move(refused)).dump(),
            R"({"ok":false,"elements":[],"nextSelectedElementId":null,"reason":null})");

  // JSON has no form for infinity. The check below looks at the stored value, not at the dumped
  // text, so the writer itself must put null there and not leave it to the text output.
  auto element = cue("a", 0.1, std::numeric_limits<double>::infinity(), "x");
  element.sentence_index.reset();
  CueEditResult done{true, {element}, "a", "why"};
  Json written = write_cue_edit_result(std::move(done));
  EXPECT_EQ(written["nextSelectedElementId"], "a");
  EXPECT_EQ(written["reason"], "why");
  EXPECT_EQ(written["elements"][0]["startTime"].dump(), "0.1") << "shortest decimal that reads back";
  EXPECT_TRUE(written["elements"][0]["duration"].is_null()) << "a value that is not finite";
  EXPECT_TRUE(written["elements"][0]["sentenceIndex"].is_null());

  EXPECT_EQ(write_cue_capabilities({true, false}).dump(), R"({"canMergeDown":true,"canAddLine":false})");
}
