// Source media paths: the canonical-path check and resolve_source_media.
#include <fcntl.h>
#include <sys/stat.h>

#include "filesystem_layout/source_path.hpp"
#include "storage/storage_fixture.hpp"

using namespace tessaline;
using namespace tessaline::filesystem_layout;
using namespace tessaline::testing;

using layout_source_media = StorageTest;

namespace {

void set_mtime(const fs::path& file, time_t seconds, long nanoseconds) {
  // utimensat takes the access time first and the modification time second; both get the same
  // value. The nanoseconds count forward from the second even before 1970, so {-1, 500000000} is
  // half a second before the epoch.
  timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

}  // namespace

TEST_F(layout_source_media, ValidateSourcePathRefusesWhatIsNotAnAbsolutePathToAFile) {
  write_text(temp_.path() / "media" / "clip.mp4", "data");
  struct Case {
    std::string path;
    std::string error;
  };
  // A relative path is refused without asking the disk, so "clip.mp4" does not give a missing-file
  // error. The last case puts a NUL after the name of an existing file: a C call would stop
  // reading there and accept the file, so the whole string has to be refused.
  const std::vector<Case> cases = {
      {"", "Source path must be absolute"},
      {"clip.mp4", "Source path must be absolute"},
      {"media/../clip.mp4", "Source path must be absolute"},
      {(temp_.path() / "missing.mp4").string(), "Failed to canonicalize source path: No such file or directory"},
      {(temp_.path() / "media").string(), "Source path must point to a file"},
      {(temp_.path() / "media" / "clip.mp4").string() + std::string("\0/../x", 6),
       "Failed to canonicalize source path: Invalid argument"},
  };
  for (const auto& c : cases) {
    auto result = validate_source_path(c.path);
    ASSERT_FALSE(result.ok()) << c.path;
    EXPECT_EQ(result.error(), c.error) << c.path;
  }
}

TEST_F(layout_source_media, ValidateSourcePathReturnsTheCanonicalTarget) {
  const fs::path real = temp_.path() / "media" / "clip.mp4";
  write_text(real, "data");
  fs::create_directory_symlink(temp_.path() / "media", temp_.path() / "linked");
  // The path goes through a link, a "." and a "..", and all three must be gone from the result.
  auto result = validate_source_path((temp_.path() / "linked" / "." / ".." / "linked" / "clip.mp4").string());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(*result, fs::canonical(real));
}

TEST_F(layout_source_media, ResolveSourceMediaReportsPathSizeAndTime) {
  const fs::path file = temp_.path() / "clip.mp4";
  write_text(file, "12345");
  // 123999999 ns is cut to 123 ms; rounding would give 124.
  set_mtime(file, 1700000000, 123999999);
  fs::create_symlink(file, temp_.path() / "alias.mp4");

  // The request names the link, but the path, size and time in the reply are those of the file
  // behind it.
  Json reply = call("resolve_source_media", {{"path", (temp_.path() / "alias.mp4").string()}});
  ASSERT_TRUE(reply.is_object()) << reply;
  std::vector<std::string> keys;
  for (const auto& [key, value] : reply.items()) keys.push_back(key);
  // The keys are gathered in the order the reply holds them, so their order is checked too.
  EXPECT_EQ(keys, (std::vector<std::string>{"sourcePath", "size", "lastModified"}));
  EXPECT_EQ(reply["sourcePath"], fs::canonical(file).string());
  EXPECT_EQ(reply["size"], 5);
  EXPECT_EQ(reply["lastModified"], 1700000000123ull);
  EXPECT_FALSE(fs::exists(base()));  // needs no user and no folder
}

TEST_F(layout_source_media, LastModifiedIsCutToMillisecondsAndZeroBefore1970) {
  const fs::path file = temp_.path() / "empty.wav";
  write_text(file, "");
  struct Case {
    time_t seconds;
    long nanoseconds;
    std::uint64_t expected;
  };
  // 1.9999999 s gives 1999 ms, not 2000. Times before the epoch become 0, because the result is
  // unsigned and cannot hold a negative number.
  for (const auto& c : std::vector<Case>{{1, 999999900, 1999}, {0, 0, 0}, {-1, 500000000, 0}, {-86400, 0, 0}}) {
    set_mtime(file, c.seconds, c.nanoseconds);
    Json reply = call("resolve_source_media", {{"path", file.string()}});
    EXPECT_EQ(reply["lastModified"], c.expected) << c.seconds;
    EXPECT_EQ(reply["size"], 0);
  }
}

TEST_F(layout_source_media, ResolveSourceMediaErrors) {
  EXPECT_EQ(call("resolve_source_media", {{"path", "relative.mp4"}}), error("Source path must be absolute"));
  EXPECT_EQ(call("resolve_source_media", {{"path", temp_.path().string()}}), error("Source path must point to a file"));
  // A wrong type is refused while the arguments are read, before any path check, and the message
  // names the argument, the command and the value found.
  EXPECT_EQ(
      call("resolve_source_media", {{"path", 42}}),
      error("invalid args `path` for command `resolve_source_media`: invalid type: integer `42`, expected a string"));

  // A name that is not UTF-8, reached through a link whose name is.
  const fs::path odd = temp_.path() / std::string("clip-\xFF.mp4");
  // The byte FF never occurs in UTF-8, so JSON text could not carry this name directly. The link's
  // name passes, and the error arises only once the path is resolved to its target.
  write_text(odd, "x");
  fs::create_symlink(odd, temp_.path() / "plain.mp4");
  EXPECT_EQ(call("resolve_source_media", {{"path", (temp_.path() / "plain.mp4").string()}}),
            error("Source path is not valid UTF-8"));
}
