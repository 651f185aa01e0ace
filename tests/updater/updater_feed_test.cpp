/*
 * Gives literal JSON documents to parse_release and checks which fields it takes for one platform,
 * and which message it returns when a field is missing or invalid. Nothing is fetched or verified:
 * addresses and signatures are only compared as text.
 */
#include <gtest/gtest.h>

#include "updater/feed.hpp"

namespace tessaline::updater {
namespace {

// The platforms map is searched by name, so the Windows entry standing first must not be taken.
// Without a map, the top-level address and signature serve. Absent notes stay without a value.
TEST(UpdaterFeed, TakesThePlatformEntryOrTheTopLevelAddress) {
  auto per_platform = parse_release(Json::parse(R"({"version":"1.6.0","notes":"Fixes","pub_date":"2026-01-02T00:00:00Z",
      "platforms":{"windows-x86_64":{"url":"https://x/win","signature":"W"},
                   "linux-x86_64":{"url":"https://x/linux","signature":"L"}}})"),
                                    "linux-x86_64");
  ASSERT_TRUE(per_platform.ok()) << per_platform.error();
  EXPECT_EQ(per_platform->url, "https://x/linux");
  EXPECT_EQ(per_platform->signature, "L");
  EXPECT_EQ(per_platform->notes, "Fixes");
  EXPECT_EQ(per_platform->pub_date, "2026-01-02T00:00:00Z");

  auto top = parse_release(Json::parse(R"({"version":"1.6.0","url":"https://x/a","signature":"S"})"), "linux-x86_64");
  ASSERT_TRUE(top.ok()) << top.error();
  EXPECT_EQ(top->url, "https://x/a");
  EXPECT_FALSE(top->notes.has_value());
}

TEST(UpdaterFeed, RefusesAResponseWithoutAddressOrSignature) {
  struct Case {
    const char* doc;
    const char* error;
  } cases[] = {
      {R"({"version":"1.6.0","signature":"S"})", "the `url` field was not set on the updater response"},
      {R"({"version":"1.6.0","url":"https://x/a"})", "the `signature` field was not set on the updater response"},
      {R"({"version":"1.6.0","platforms":{"linux-x86_64":{"url":"https://x/a"}}})",
       "the `signature` field was not set on the updater response"},
      {R"({"url":"https://x/a","signature":"S"})", "the `version` field was not set on the updater response"},
      {R"({"version":"latest","url":"https://x/a","signature":"S"})", "invalid version \"latest\""},
  };
  // Each document lacks or spoils one field. In the third the signature is missing inside the
  // platform entry, and the message is the same as for the top-level form.
  for (const auto& c : cases) {
    auto r = parse_release(Json::parse(c.doc), "linux-x86_64");
    ASSERT_FALSE(r.ok()) << c.doc;
    EXPECT_EQ(r.error(), c.error);
  }
}

}  // namespace
}  // namespace tessaline::updater
