// The media fingerprint: SHA-256 of the file's bytes, as sha256sum gives it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "media/file_digest.hpp"
#include "media/sidecar.hpp"
#include "support/invoke_process.hpp"
#include "support/temp_dir.hpp"
#include "support/time_limit.hpp"

namespace tessaline::media {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Takes the digest from the external program as the reference value. Its output line begins with
// 64 hex digits, followed by the file name, so only those digits are kept. A failed run is
// recorded as a test failure and gives an empty string.
std::string sha256sum(const fs::path& path) {
  auto out = run_sidecar("sha256sum", "sha256sum", {path.string()});
  EXPECT_TRUE(out.ok()) << out.error();
  return out.ok() ? out->substr(0, 64) : "";
}

TEST(Fingerprint, EqualsSha256sum) {
  TempDir dir;
  const fs::path empty = dir.path() / "empty.bin";
  // Braces make a temporary that creates the file and closes it at once; with parentheses the line
  // would declare a second variable named empty.
  std::ofstream{empty};
  const fs::path large = dir.path() / "large.bin";
  {
    // Several buffers' worth, not a multiple of the buffer size.
    std::ofstream out(large, std::ios::binary);
    // The values repeat every 251 bytes (0, 138, 25, ...), a length that divides no power-of-two
    // buffer, so a buffer hashed twice or out of order changes the digest.
    for (unsigned i = 0; i < 300001; ++i) out.put(static_cast<char>(i * 7919u % 251u));
  }
  for (const fs::path& path : {empty, large}) {
    SCOPED_TRACE(path.string());
    auto digest = hash_file_sha256(path);
    ASSERT_TRUE(digest.ok()) << digest.error();
    EXPECT_EQ(*digest, sha256sum(path));
  }
  auto missing = hash_file_sha256(dir.path() / "missing.bin");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Failed to open file for hashing: No such file or directory");
}

// The path the command checked, swapped before the hash opens it.
TEST(Fingerprint, APathSwappedAfterItsCheckIsRefusedAtOnce) {
  TempDir dir;
  const fs::path at = dir.path() / "media.mp4";
  struct Case {
    const char* name;
    std::function<void()> swap_in;
    std::string error;
  } cases[] = {
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
       "Failed to open file for hashing: not a regular file"},
      {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", at); },
       "Failed to open file for hashing: Too many levels of symbolic links"},
      {"folder", [&] { fs::create_directory(at); }, "Failed to open file for hashing: Is a directory"},
  };
  for (const auto& c : cases) {
    // Clears what the case before left behind. A link is removed itself, not its target, and on
    // the first pass there is nothing to remove, which is no error.
    fs::remove(at);
    c.swap_in();
    // A plain open of a FIFO waits for a writer and /dev/zero has no end, so a hash that accepted
    // either could hang; hence the time limit.
    auto digest = testing::within_time_limit(c.name, [&] { return hash_file_sha256(at); });
    ASSERT_FALSE(digest.ok()) << c.name;
    EXPECT_EQ(digest.error(), c.error) << c.name;
  }
}

TEST(Fingerprint, CommandHashesTheCanonicalFile) {
  TempDir dir;
  const fs::path file = dir.path() / "a.bin";
  std::ofstream(file) << "same bytes";
  fs::create_symlink(file, dir.path() / "link.bin");
  auto result = testing::invoke_session({
      {{"cmd", "compute_media_fingerprint"}, {"args", {{"filePath", (dir.path() / "link.bin").string()}}}},
      {{"cmd", "compute_media_fingerprint"}, {"args", {{"filePath", "a.bin"}}}},
      {{"cmd", "compute_media_fingerprint"}, {"args", {{"filePath", dir.path().string()}}}},
  });
  ASSERT_EQ(result.exit_code, 0) << result.err;
  auto lines = result.lines();
  ASSERT_EQ(lines.size(), 3u) << result.out;
  // The link's reply must equal the digest of the file it points to.
  EXPECT_EQ(lines[0], Json({{"fingerprint", sha256sum(file)}}));
  EXPECT_EQ(lines[1], Json({{"error", "Source path must be absolute"}}));
  EXPECT_EQ(lines[2], Json({{"error", "Source path must point to a file"}}));
}

}  // namespace
}  // namespace tessaline::media
