/*
 * Checks how a deep link is picked out of the program's argument list. The link must be the sole
 * argument after the program name and carry a configured scheme; other input yields no value.
 */
#include "shell/deep_link.hpp"

#include <gtest/gtest.h>

namespace tessaline::shell {
namespace {

TEST(DeepLinkFromArgs, OnlyOneArgumentOfOurScheme) {
  const std::vector<std::string> schemes = {"tessaline"};
  const std::string link = "tessaline://auth/callback?code=x";
  EXPECT_EQ(deep_link_from_args({"/usr/bin/tessaline", link}, schemes), link);
  // The scheme matches whatever its case, and the link comes back as it was typed, not lowercased.
  EXPECT_EQ(deep_link_from_args({"tl", "TESSALINE://auth/callback"}, schemes), "TESSALINE://auth/callback");
  // Near misses count too: a longer scheme that begins with ours, and a path that merely contains
  // it.
  for (const auto& args : std::vector<std::vector<std::string>>{{"tl"},
                                                                {"tl", link, "tessaline://other"},
                                                                {"tl", "https://example.com/"},
                                                                {"tl", "tessaline-evil://x"},
                                                                {"tl", "/home/me/tessaline:x"},
                                                                {"tl", "tessaline://auth/callback?code=a b"},
                                                                {"tl", ""}})
    EXPECT_FALSE(deep_link_from_args(args, schemes)) << ::testing::PrintToString(args);
}

}  // namespace
}  // namespace tessaline::shell
