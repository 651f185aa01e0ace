/*
 * Checks how JSON text is accepted before a command sees it: nesting is limited to 512 levels, and
 * the text must be one value with nothing but white space after it. The same limit is tested on
 * raw text, on values already built and on arguments sent through the dispatcher. Inputs 100000
 * levels deep are there because code that recursed once per level could exhaust the stack.
 */
#include "lib/json_text.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "lib/dispatcher.hpp"

using namespace tessaline;

namespace {

// Gives exactly depth levels of arrays around the inner text: nested(2) is "[[0]]".
std::string nested(std::size_t depth, const std::string& inside = "0") {
  return std::string(depth, '[') + inside + std::string(depth, ']');
}

}  // namespace

TEST(json_text, NestingIsRefusedPastTheLimitBeforeAnythingIsBuilt) {
  struct Case {
    const char* label;
    std::string text;
    bool accepted;
  };
  // The row of 600 braces is not valid JSON at any depth, yet it must fail with the nesting
  // message, so the depth is judged before the syntax. Brackets inside a string add no level,
  // which means the count has to follow quotes and escapes.
  const Case cases[] = {
      {"511 levels", nested(511), true},
      {"512 levels", nested(512), true},
      {"513 levels", nested(513), false},
      {"100k levels (200 KB)", nested(100000), false},
      {"objects count too", std::string(600, '{') + std::string(600, '}'), false},
      {"brackets inside strings do not count", "[\"" + std::string(5000, '[') + "\"]", true},
      {"an escaped quote does not end the string", "[\"\\\"" + std::string(5000, '{') + "\"]", true},
  };
  for (const auto& c : cases) {
    auto parsed = parse_json_text(c.text);
    EXPECT_EQ(parsed.ok(), c.accepted) << c.label;
    if (!c.accepted && !parsed.ok()) {
      EXPECT_EQ(parsed.error(), "JSON nesting deeper than 512 levels") << c.label;
    }
  }
}

TEST(json_text, TheWholeTextIsOneValue) {
  struct Case {
    const char* label;
    std::string text;
    bool accepted;
  };
  // Texts with a NUL byte are built with their length, since a string made from the bare literal
  // would end at that byte. For the object, seven characters, the NUL and the x make 9.
  const Case cases[] = {
      {"white space after the value", "{\"v\":1} \n\t", true},
      {"garbage after the value", "{\"v\":1} x", false},
      {"a NUL byte and garbage after an object", std::string("{\"v\":1}\0x", 9), false},
      {"a NUL byte after a number", std::string("42\0x", 4), false},
      {"a lone NUL byte at the end", std::string("[1]\0", 4), false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_json_text(c.text).ok(), c.accepted) << c.label;
  // The parser's own message, as before.
  auto garbage = parse_json_text("{\"v\":1} x");
  ASSERT_FALSE(garbage.ok());
  EXPECT_NE(without_json_exception_tag(garbage.error()).find("syntax error"), std::string::npos);
}

TEST(json_text, DepthOfABuiltValueIsMeasuredWithoutRecursion) {
  Json deep = Json::array();
  // Points at the innermost array so far. It stays valid because each array gets a single element
  // and is not grown again once the pointer has moved inside.
  Json* inner = &deep;
  for (int i = 0; i < 100000; ++i) {
    inner->push_back(Json::array());
    inner = &inner->back();
  }
  EXPECT_FALSE(json_depth_within(deep));
  EXPECT_TRUE(json_depth_within(Json::parse(nested(512))));
  EXPECT_FALSE(json_depth_within(Json::parse(nested(513))));
}

TEST(json_text, CommandArgumentsNestedTooDeepAnswerWithTheLimit) {
  AppHandle app{nullptr};
  Dispatcher dispatcher{app};
  auto send = [&](std::string name, std::string args) {
    // Shared, because a promise cannot be copied while a Responder can, and the callback must keep
    // it alive until the reply comes.
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    dispatcher.invoke(
        {std::move(name), std::move(args), Responder([promise](Reply r) { promise->set_value(std::move(r)); })});
    return future.get();
  };
  // "ping" ignores its arguments and is refused all the same, so the limit applies before the
  // command runs.
  for (const char* name : {"ping", "save_project_record"}) {
    for (std::size_t depth : {513, 100000}) {
      Reply reply = send(name, "{\"project\":" + nested(depth) + "}");
      ASSERT_TRUE(reply.is_error()) << name << " " << depth;
      EXPECT_EQ(reply.error_json(),
                Json("Failed to parse command arguments as JSON: JSON nesting deeper than 512 levels"))
          << name << " " << depth;
    }
  }
  // The surrounding object counts as a level: 511 arrays inside it make 512, the deepest that
  // passes.
  EXPECT_EQ(send("ping", "{\"x\":" + nested(511) + "}").json_text(), "\"pong\"");
  // Other syntax errors get the general message without the parser's detail; the nesting limit is
  // the one named above.
  EXPECT_EQ(send("ping", "{\"v\":1} x").error_json(), Json("Failed to parse command arguments as JSON"));
}
