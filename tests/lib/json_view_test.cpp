#include "lib/json_view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "lib/command.hpp"

using namespace tessaline;

namespace {

std::string tokens_text(std::size_t n, const std::string& word) {
  std::string text = "[";
  for (std::size_t i = 0; i < n; ++i) {
    if (i != 0) text += ',';
    text += "{\"token\":\"" + word + std::to_string(i) + "\",\"start\":" + std::to_string(i) + "}";
  }
  return text + "]";
}

void expect_tokens(const ParsedJson& parsed, std::size_t n, const std::string& word) {
  ASSERT_EQ(parsed.root().size(), n);
  std::size_t i = 0;
  for (auto item : parsed.root().array()) {
    const JsonView view(item);
    EXPECT_EQ(view.find("token")->string(), word + std::to_string(i));
    EXPECT_EQ(view.find("start")->unsigned_integer(), i);
    ++i;
  }
}

// A thread reuses its parser between texts; a result still alive must keep
// its own tape whatever the thread parses next, small, larger or refused.
TEST(ParsedJson, LiveResultKeepsItsTapeWhileTheThreadParsesOthers) {
  auto first = ParsedJson::parse(tokens_text(100, "a"));
  ASSERT_TRUE(first);
  auto second = ParsedJson::parse(tokens_text(5000, "b"));
  ASSERT_TRUE(second);
  EXPECT_FALSE(ParsedJson::parse("{\"x\": [1, 2"));
  auto copy = *first;
  first.reset();
  auto third = ParsedJson::parse(tokens_text(50, "c"));
  ASSERT_TRUE(third);
  expect_tokens(copy, 100, "a");
  expect_tokens(*second, 5000, "b");
  expect_tokens(*third, 50, "c");
}

// After the results are gone the kept parser takes texts of any size again,
// with the same nesting limit; a result may end on another thread.
TEST(ParsedJson, ReusedParserParsesAfterResultsEndAnywhere) {
  for (std::size_t n : {3000u, 10u, 20000u, 0u, 1u}) {
    auto parsed = ParsedJson::parse(tokens_text(n, "w"));
    ASSERT_TRUE(parsed);
    expect_tokens(*parsed, n, "w");
    std::thread([moved = std::move(*parsed)] { EXPECT_TRUE(moved.root().is_array()); }).join();
  }
  EXPECT_TRUE(ParsedJson::parse(std::string(64, '[') + std::string(64, ']')));
  EXPECT_FALSE(ParsedJson::parse(std::string(65, '[') + std::string(65, ']')));
  EXPECT_FALSE(ParsedJson::parse(""));
}

// Read in place, a text reads as it would from a copy and is left as it was,
// whatever room it had after it; what the parser refuses stays refused.
TEST(ParsedJson, InPlaceReadLeavesTheTextAsItWas) {
  for (const std::string& original : {tokens_text(3, "p"), tokens_text(400, "q"), std::string("{\"x\": [1, 2"),
                                      std::string("[1]\0x", 5), std::string("\"a\\u00e9\"")}) {
    for (std::size_t room : {0u, 100u}) {
      std::string text = original;
      text.reserve(text.size() + room);
      auto in_place = ParsedJson::parse_in_place(text);
      auto copied = ParsedJson::parse(original);
      EXPECT_EQ(text, original);
      ASSERT_EQ(in_place.has_value(), copied.has_value()) << original;
      if (in_place) {
        EXPECT_EQ(in_place->root().to_json(), copied->root().to_json());
      }
    }
  }
}

// A text argument reads like required<std::string>, with the same messages,
// from the parser's tape or from a document, and outlives the arguments.
TEST(Args, TextArgumentReadsLikeAStringAndOutlivesItsArguments) {
  const std::string text = R"({"text": "caf\u00e9 \"long\" text", "n": 3})";
  std::optional<TextArgument> from_tape, from_tree;
  {
    Args fast("cmd", *ParsedJson::parse(text));
    Args tree("cmd", Json::parse(text));
    from_tape = fast.required_text("text").value();
    from_tree = tree.required_text("text").value();
    for (const Args* args : {&fast, &tree}) {
      for (const char* key : {"n", "missing"}) {
        auto got = args->required_text(key);
        auto expected = args->required<std::string>(key);
        ASSERT_FALSE(got);
        ASSERT_FALSE(expected);
        EXPECT_EQ(got.error(), expected.error());
      }
    }
  }
  EXPECT_EQ(from_tape->view(), "caf\u00e9 \"long\" text");
  EXPECT_EQ(from_tree->view(), "caf\u00e9 \"long\" text");
}

}  // namespace
