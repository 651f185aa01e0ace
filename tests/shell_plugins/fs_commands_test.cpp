/*
 * Runs write_text_file against a real folder tree, with a scope made of the program's data folder
 * plus the files a test marks as picked. Each test gets its own temporary home from SetUp, so
 * changes to the scope or the disk do not reach the next one. Refusals are checked twice: by the
 * error and by the state of the disk.
 */
#include "shell/plugins/fs_commands.hpp"

#include <gtest/gtest.h>

#include "shell_plugins/test_files.hpp"
#include "support/temp_dir.hpp"

namespace tessaline::shell {
namespace {
namespace fs = std::filesystem;
using namespace tessaline::testing;

class FsCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary folder is resolved first, so that a link in its path cannot make the scope's
    // patterns differ from resolved paths.
    home_ = fs::canonical(dir_.path()) / "home";
    data_ = home_ / ".local/share/com.tessaline.desktop";
    fs::create_directories(data_);
    fs::create_directories(home_ / "Documents");
    // The first pattern admits the folder itself, the second its direct children;
    // "nested/deep.json" is one level too deep.
    scope_ = std::make_unique<PathScope>(std::vector<std::string>{data_.string(), data_.string() + "/*"},
                                         std::vector<std::string>{});
  }
  TempDir dir_;
  fs::path home_, data_;
  std::unique_ptr<PathScope> scope_;
};

TEST_F(FsCommands, WritesPickedFilesAndTheProgramFolderButNothingElse) {
  auto picked = home_ / "Documents" / "film.srt";
  // The old text is longer than the new, so a write that failed to truncate would leave a visible
  // tail.
  write_text(picked, "old content that is longer than the new one");
  scope_->allow_file(picked);
  std::string text = "1\n00:00:00,001 --> 00:00:01,234\nHéllo\n";
  ASSERT_TRUE(write_text_file(*scope_, picked.string(), text).ok());
  EXPECT_EQ(read_text(picked), text);

  auto fresh = home_ / "Documents" / "new.vtt";  // picked in a save dialog, not there yet
  scope_->allow_file(fresh);
  ASSERT_TRUE(write_text_file(*scope_, fresh.string(), "WEBVTT\n").ok());
  EXPECT_EQ(read_text(fresh), "WEBVTT\n");

  write_text(data_ / "state.json", "[]");
  EXPECT_TRUE(write_text_file(*scope_, (data_ / "state.json").string(), "{}").ok());
  EXPECT_EQ(read_text(data_ / "state.json"), "{}");

  for (auto outside : {home_ / "Documents" / "not-picked.srt", data_ / "nested" / "deep.json",
                       data_ / ".." / "escape.json", fs::path("relative.srt")}) {
    auto refused = write_text_file(*scope_, outside.string(), text);
    ASSERT_FALSE(refused.ok()) << outside;
    EXPECT_EQ(refused.error(), "forbidden path: " + outside.string());
  }
  // An error alone would not show that the file was left uncreated before the refusal.
  EXPECT_FALSE(fs::exists(home_ / "Documents" / "not-picked.srt"));
  EXPECT_FALSE(fs::exists(data_.parent_path() / "escape.json"));
}

TEST_F(FsCommands, ALinkInsideTheScopeDoesNotLeadOutOfIt) {
  write_text(home_ / "secret.txt", "secret");
  fs::create_directory_symlink(home_, data_ / "escape");
  fs::create_symlink(home_ / "secret.txt", data_ / "secret-link");
  EXPECT_FALSE(write_text_file(*scope_, (data_ / "escape" / "secret.txt").string(), "x").ok());
  EXPECT_FALSE(write_text_file(*scope_, (data_ / "secret-link").string(), "x").ok());
  EXPECT_EQ(read_text(home_ / "secret.txt"), "secret");
}

}  // namespace
}  // namespace tessaline::shell
