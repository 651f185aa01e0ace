#include "subtitle_engine/short_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using tessaline::engine::ShortText;

namespace {

// Lengths around the in-place limit (7 bytes), multi-byte text and NUL bytes.
const std::vector<std::string> kTexts = {"",
                                         "a",
                                         "seven77",
                                         "eight888",
                                         "Supercalifragilistic",
                                         "我们今天",
                                         "ครับ",
                                         std::string("a\0b", 3),
                                         std::string(9, '\0')};

TEST(ShortText, KeepsEveryTextThroughCopyMoveAndAppend) {
  static_assert(sizeof(ShortText) == 8);
  for (const auto& text : kTexts) {
    ShortText held(text);
    EXPECT_EQ(held.view(), text);
    EXPECT_EQ(held.size(), text.size());
    EXPECT_EQ(held.empty(), text.empty());
    ShortText copy(held);
    ShortText moved(std::move(held));
    EXPECT_EQ(copy, text);
    EXPECT_EQ(moved, text);
    EXPECT_TRUE(held.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty
    for (const auto& tail : kTexts) {
      ShortText joined(copy);
      joined += tail;
      EXPECT_EQ(joined.view(), text + tail);
      ShortText assigned("old text longer than seven");
      assigned = joined;
      EXPECT_EQ(assigned, joined);
      assigned = std::move(joined);
      EXPECT_EQ(assigned.view(), text + tail);
    }
    ShortText& self = copy;
    copy = self;
    EXPECT_EQ(copy, text);
  }
}

}  // namespace
