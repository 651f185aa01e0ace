/*
 * Checks that format_seek_target turns seconds into plain decimal text with six digits after the
 * point. One test covers rounding and very large or small values, the other runs it while the
 * process uses a locale with a decimal comma.
 */
#include "mpv/seek_text.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "support/temp_dir.hpp"

using namespace tessaline::mpv;

TEST(SeekText, SixDigitsAfterThePointNoExponent) {
  // The seventh digit is rounded, which can carry into the whole part: 59.9999996 becomes
  // 60.000000.
  const std::pair<double, const char*> cases[] = {
      {3, "3.000000"},         {0.1234567, "0.123457"}, {12.5, "12.500000"},      {0, "0.000000"},
      {86400, "86400.000000"}, {1e-7, "0.000000"},      {59.9999996, "60.000000"}};
  for (auto [seconds, text] : cases) EXPECT_EQ(format_seek_target(seconds), text) << seconds;
}

TEST(SeekText, IgnoresACommaDecimalLocale) {
  // Builds a German locale in a temporary folder, then uses it for numbers.
  tessaline::testing::TempDir dir;
  const std::string command = "localedef -i de_DE -f UTF-8 '" + (dir.path() / "de_DE.UTF-8").string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE here";
  setenv("LOCPATH", dir.path().c_str(), 1);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  char printed[32];
  std::snprintf(printed, sizeof printed, "%.6f", 12.5);
  // The result is kept and checked only after the locale is restored, so a failed check cannot
  // leave the comma in force for later tests.
  const std::string seek = format_seek_target(12.5);
  std::setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
  EXPECT_STREQ(printed, "12,500000");  // the locale is really in force
  EXPECT_EQ(seek, "12.500000");
}
