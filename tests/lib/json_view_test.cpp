#include "lib/json_view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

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

}  // namespace
