// The strict Base64 decoder of dub takes and its error descriptions.
#include <gtest/gtest.h>

#include "lib/base64.hpp"

using namespace tessaline;

TEST(storage_dub_base64, DecodesCanonicalText) {
  struct Case {
    std::string text;
    Bytes bytes;
  };
  // The "=" signs fill the last group of four, and the bits left over must be zero. "QQ==" gives
  // 010000 010000, so the first eight bits make 65 and the last four, 0000, are dropped.
  const std::vector<Case> cases = {
      {"", {}},
      {"QQ==", {65}},
      {"QUI=", {65, 66}},
      {"QUJD", {65, 66, 67}},
      {"QUJDRA==", {65, 66, 67, 68}},
      {"+/8=", {0xFB, 0xFF}},
      {"AAAA", {0, 0, 0}},
  };
  for (const auto& c : cases) {
    auto result = decode_base64_strict(c.text);
    ASSERT_TRUE(result.ok()) << c.text << ": " << result.error();
    EXPECT_EQ(*result, c.bytes) << c.text;
  }
}

TEST(storage_dub_base64, RefusesAnythingElseWithTheDecodersDescription) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Symbols are named by decimal byte value and counted in bytes, so the two-byte letter in the
  // last row is reported by its first byte, 0xC3 = 195. "QR==" fails because R is 010001 and its
  // last four bits, 0001, would be lost. A bad symbol wins over a bad length: "QUJDQQ==\n" has
  // nine bytes but is reported for the line feed.
  const std::vector<Case> cases = {
      {"QQ", "Invalid padding"},
      {"QQ=", "Invalid padding"},
      {"QUJ", "Invalid padding"},
      {"Q", "Invalid input length: 1"},
      {"QUJDR", "Invalid input length: 5"},
      {"QR==", "Invalid last symbol 82, offset 1."},
      {"QUJ=", "Invalid last symbol 74, offset 2."},
      {"QUJD\nQQ==", "Invalid symbol 10, offset 4."},
      {"QUJDQQ==\n", "Invalid symbol 10, offset 8."},
      {"QUJD QQ==", "Invalid symbol 32, offset 4."},
      {"QU-_", "Invalid symbol 45, offset 2."},
      {"=QQQ", "Invalid symbol 61, offset 0."},
      {"Q=QQ", "Invalid symbol 61, offset 1."},
      {"QQ=A", "Invalid symbol 61, offset 2."},
      {"QUJD====", "Invalid symbol 61, offset 4."},
      {"QQ===", "Invalid symbol 61, offset 2."},
      {"QU==QUJD", "Invalid symbol 61, offset 2."},
      {"QUJD\xC3\xA9QQ=", "Invalid symbol 195, offset 4."},
  };
  for (const auto& c : cases) {
    auto result = decode_base64_strict(c.text);
    // Stops before error() is read from a result that holds bytes.
    ASSERT_FALSE(result.ok()) << c.text;
    EXPECT_EQ(result.error(), c.error) << c.text;
  }
}
