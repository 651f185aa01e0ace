/*
 * Checks version parsing and semver ordering with tables of pairs and malformed strings.
 */
#include <gtest/gtest.h>

#include "updater/version.hpp"

namespace tessaline::updater {
namespace {

// Reduces the ordering to -1, 0 or 1, so that the table can hold plain numbers.
int cmp(const char* a, const char* b) {
  auto x = parse_semver(a);
  auto y = parse_semver(b);
  EXPECT_TRUE(x.ok()) << a;
  EXPECT_TRUE(y.ok()) << b;
  auto c = compare(*x, *y);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Numeric parts compare as numbers, so beta.2 comes before beta.11, and a numeric identifier ranks
// below a word. A leading v and build metadata do not affect the order.
TEST(UpdaterVersion, OrdersByPrecedence) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"1.5.1", "1.5.1", 0},
      {"1.5.2", "1.5.1", 1},
      {"1.10.0", "1.9.9", 1},
      {"2.0.0", "1.99.99", 1},
      {"v1.6.0", "1.5.1", 1},
      {"1.5.1+build.7", "1.5.1", 0},
      {"1.6.0-beta.1", "1.6.0", -1},
      {"1.6.0-beta.1", "1.5.1", 1},
      {"1.6.0-alpha", "1.6.0-alpha.1", -1},
      {"1.6.0-beta.2", "1.6.0-beta.11", -1},
      {"1.6.0-1", "1.6.0-alpha", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(cmp(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(UpdaterVersion, RefusesMalformedVersions) {
  // For example, 01.5.1 has a leading zero and 1.5.1- an empty pre-release.
  for (const char* bad : {"", "1.5", "1.5.1.0", "01.5.1", "1.x.1", "1.5.1-", "1.5.1-beta..1", "1.5.-1"}) {
    auto v = parse_semver(bad);
    ASSERT_FALSE(v.ok()) << bad;
    EXPECT_EQ(v.error(), "invalid version \"" + std::string(bad) + "\"");
  }
}

}  // namespace
}  // namespace tessaline::updater
