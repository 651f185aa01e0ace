// Ids and tokens from the one random source; file freshness against a source.
#include "lib/random_id.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "lib/file_freshness.hpp"
#include "support/temp_dir.hpp"

using namespace tessaline;
namespace fs = std::filesystem;

namespace {

TEST(RandomId, ShapesOfIdsAndTokens) {
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (int i = 0; i < 200; ++i) EXPECT_TRUE(std::regex_match(random_uuid_v4(), uuid));
  for (std::size_t bytes : {0u, 1u, 8u, 16u, 63u, 64u, 65u, 5000u}) {
    std::string text = random_hex(bytes);
    EXPECT_EQ(text.size(), 2 * bytes);
    // libstdc++'s regex recurses once per character: a 10,000-character match
    // overflows the stack in the sanitizer build.
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << bytes;
  }
}

// Each thread draws from a pool of its own: no two threads, and no two calls,
// may be handed the same bytes, also across the pool's refills.
TEST(RandomId, NoRepeatsAcrossThreadsAndRefills) {
  constexpr int kThreads = 4;
  constexpr int kEach = 1000;  // 16 kB a thread: the 4 kB pool refills several times
  std::vector<std::vector<std::string>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&drawn, t] {
      for (int i = 0; i < kEach; ++i) drawn[t].push_back(random_uuid_v4());
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::string> all;
  for (const auto& ids : drawn) all.insert(ids.begin(), ids.end());
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));

  // A long token spans refills and is no repeated block.
  const std::string long_token = random_hex(10000);
  EXPECT_NE(long_token.substr(0, 64), long_token.substr(8192, 64));
}

void set_time(const fs::path& file, std::time_t seconds, long nanoseconds) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST(FileFreshness, NewerThanSourceToTheNanosecond) {
  tessaline::testing::TempDir dir;
  const fs::path made = dir.path() / "made.wav";
  const fs::path source = dir.path() / "source.mp4";
  std::ofstream(made) << "m";
  std::ofstream(source) << "s";
  struct Case {
    const char* what;
    std::time_t made_s;
    long made_ns;
    std::time_t source_s;
    long source_ns;
    bool fresh;
  } cases[] = {
      {"same instant counts as fresh", 1000, 500, 1000, 500, true},
      {"a later second", 1001, 0, 1000, 999999999, true},
      {"a nanosecond later", 1000, 501, 1000, 500, true},
      {"a nanosecond older", 1000, 499, 1000, 500, false},
      {"a second older with more nanoseconds", 999, 999999999, 1000, 0, false},
  };
  for (const auto& c : cases) {
    set_time(made, c.made_s, c.made_ns);
    set_time(source, c.source_s, c.source_ns);
    EXPECT_EQ(is_newer_than_source(made, source), c.fresh) << c.what;
  }
  EXPECT_EQ(modified_at(made)->tv_nsec, 999999999);
  EXPECT_FALSE(is_newer_than_source(made, dir.path() / "gone"));
  EXPECT_FALSE(is_newer_than_source(dir.path() / "gone", source));
  EXPECT_FALSE(modified_at(dir.path() / "gone").has_value());
}

}  // namespace
