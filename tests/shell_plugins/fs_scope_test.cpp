/*
 * Tests which paths FsScope admits, given the program's own folders and whatever the user has
 * picked. SetUp builds a home tree under a temporary folder, and each test makes a new FsScope
 * from it, so picks never carry over. The later tests pass the same scope to write_text_file, to
 * show that a refusal also keeps the disk unchanged.
 */
#include <gtest/gtest.h>

#include "shell/plugins/fs_commands.hpp"
#include "shell/plugins/fs_scope.hpp"
#include "shell_plugins/test_files.hpp"
#include "support/temp_dir.hpp"

namespace tessaline::shell {
namespace {
namespace fs = std::filesystem;
using namespace tessaline::testing;

class FsScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = dir_.path() / "home";
    folders_.config = home_ / ".config" / "com.tessaline.desktop";
    folders_.data = home_ / ".local/share" / "com.tessaline.desktop";
    folders_.local_data = folders_.data;
    folders_.cache = home_ / ".cache" / "com.tessaline.desktop";
    // The log folder lies inside the data folder, so "logs/today.log" is two levels below data. It
    // is admitted because log is a program folder in its own right.
    folders_.log = folders_.data / "logs";
    fs::create_directories(folders_.data / "nested");
    fs::create_directories(home_ / "Documents");
  }
  TempDir dir_;
  fs::path home_;
  AppFolders folders_;
};

TEST_F(FsScopeTest, AdmitsTheProgramFoldersAndTheirDirectChildrenOnly) {
  FsScope scope(folders_);
  for (auto p : {folders_.config, folders_.data / "x.json", folders_.cache / "c", folders_.log / "today.log"})
    EXPECT_TRUE(scope.admit(p.string()).ok()) << p;
  // The last path begins with the data folder as text, but its two ".." steps lead to
  // ".local/.bashrc" under home, so a comparison of prefixes would wrongly accept it.
  for (auto p : {folders_.data / "nested" / "deep.json", home_ / "Documents" / "a.srt", fs::path("/etc/passwd"),
                 folders_.data / ".." / ".." / ".bashrc"}) {
    auto r = scope.admit(p.string());
    ASSERT_FALSE(r.ok()) << p;
    EXPECT_EQ(r.error(), "forbidden path: " + p.string());
  }
  // An empty or relative path has no fixed place on disk and is refused, even when it starts with
  // the program folder's name.
  for (const char* p : {"", "relative/file.txt", "com.tessaline.desktop/x.json"})
    EXPECT_FALSE(scope.admit(p).ok()) << p;
}

TEST_F(FsScopeTest, PickedFilesAndFoldersJoinTheScope) {
  FsScope scope(folders_);
  auto picked = home_ / "Documents" / "export.srt";
  EXPECT_FALSE(scope.admit(picked.string()).ok());
  // With `false` the pick covers this one file, and its neighbour "other.srt" stays out.
  scope.allow_picked(picked, false);
  EXPECT_TRUE(scope.admit(picked.string()).ok());
  EXPECT_FALSE(scope.admit((home_ / "Documents" / "other.srt").string()).ok());

  auto folder = home_ / "Videos";
  fs::create_directories(folder / "season1");
  // With `true` the whole tree below the folder joins, unlike the program folders with their
  // single level. "VideosX" shares the leading letters but is another folder, so matching has to
  // stop at a path separator.
  scope.allow_picked(folder, true);
  EXPECT_TRUE(scope.admit((folder / "season1" / "ep1.mp4").string()).ok());
  EXPECT_FALSE(scope.admit((home_ / "VideosX" / "a.mp4").string()).ok());
}

TEST_F(FsScopeTest, ALinkDoesNotLeadOutOfTheScope) {
  FsScope scope(folders_);
  write_text(home_ / "secret.txt", "secret");
  // The links are made after the scope, so they have to be resolved when a path is checked, not
  // when the scope is built.
  fs::create_directory_symlink(home_, folders_.data / "escape");
  fs::create_symlink(home_ / "secret.txt", folders_.data / "secret-link");
  EXPECT_FALSE(scope.admit((folders_.data / "escape" / "secret.txt").string()).ok());
  EXPECT_FALSE(scope.admit((folders_.data / "secret-link").string()).ok());
  // Opening the link for writing would truncate the file it points to; the check must come before
  // the open.
  EXPECT_FALSE(write_text_file(scope, (folders_.data / "secret-link").string(), "overwritten").ok());
  EXPECT_EQ(read_text(home_ / "secret.txt"), "secret");
}

TEST_F(FsScopeTest, WriteTextFileWritesInScopeAndRefusesElsewhere) {
  FsScope scope(folders_);
  auto picked = home_ / "Documents" / "film.srt";
  write_text(picked, "old content that is longer");
  scope.allow_picked(picked, false);
  std::string text = "1\n00:00:00,001 --> 00:00:01,234\nHéllo\n";
  ASSERT_TRUE(write_text_file(scope, picked.string(), text).ok());
  EXPECT_EQ(read_text(picked), text);

  auto outside = home_ / "Documents" / "not-picked.srt";
  auto refused = write_text_file(scope, outside.string(), text);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "forbidden path: " + outside.string());
  EXPECT_FALSE(fs::exists(outside));
}

}  // namespace
}  // namespace tessaline::shell
