// The per-user tree, its getters and id checks, layout.json and the layout commands.
#include "filesystem_layout/layout_file.hpp"
#include "filesystem_layout/user_dirs.hpp"
#include "lib/identifiers.hpp"
#include "storage/storage_fixture.hpp"

using namespace tessaline;
using namespace tessaline::filesystem_layout;
using namespace tessaline::testing;

using layout_folders = StorageTest;

TEST(layout_ids, PathSegmentCheck) {
  struct Case {
    std::string value;
    std::string expected_error;  // empty: accepted unchanged
  };
  // Nothing is trimmed or repaired: " ab" fails because of its space. The check works on ASCII, so
  // the two bytes of an accented letter fail too. The NUL case gives its length of 3, as a plain
  // literal would end at "a" and be accepted. Refusing the dot also rules out ".." as a folder
  // name.
  const std::vector<Case> cases = {
      {"", "project_id cannot be empty"},
      {"a.b", "project_id contains unsupported characters"},
      {"a b", "project_id contains unsupported characters"},
      {" ab", "project_id contains unsupported characters"},
      {"a/b", "project_id contains unsupported characters"},
      {"a\\b", "project_id contains unsupported characters"},
      {"a:b", "project_id contains unsupported characters"},
      {"..", "project_id contains unsupported characters"},
      {"caf\xC3\xA9", "project_id contains unsupported characters"},
      {std::string("a\0b", 3), "project_id contains unsupported characters"},
      {"Az09-_xY", ""},
      {"3f2c9a4e-1b7d-4c3a-9e8f-0a1b2c3d4e5f", ""},
  };
  for (const auto& c : cases) {
    auto result = validate_path_segment(c.value, "project_id");
    // The assertions on ok() come first because the value may be read only on success and the
    // error only on failure.
    if (c.expected_error.empty()) {
      ASSERT_TRUE(result.ok()) << c.value;
      EXPECT_EQ(*result, c.value);
    } else {
      ASSERT_FALSE(result.ok()) << c.value;
      EXPECT_EQ(result.error(), c.expected_error) << c.value;
    }
  }
}

// Both ids are bad in the first two calls, so the message tells which is checked first:
// dubbing_dir starts with the media id, subtitle_audio_dir with the project id. Swapping the
// checks would change the error a caller sees.
TEST_F(layout_folders, GettersCheckIdsInOrderBeforeTouchingTheDisk) {
  auto dubbing = dubbing_dir("u1", "bad id", "bad.id");
  ASSERT_FALSE(dubbing.ok());
  EXPECT_EQ(dubbing.error(), "media_id contains unsupported characters");
  auto subtitles = subtitle_audio_dir("u1", "bad id", "bad.id");
  ASSERT_FALSE(subtitles.ok());
  EXPECT_EQ(subtitles.error(), "project_id contains unsupported characters");
  auto waveforms = waveforms_dir("u1", "");
  ASSERT_FALSE(waveforms.ok());
  EXPECT_EQ(waveforms.error(), "project_id cannot be empty");
  // Even the folders above the refused one, the user's own included, must not have been made.
  EXPECT_FALSE(fs::exists(base()));
}

TEST_F(layout_folders, GettersCreateTheirFoldersExceptTheProjectFolder) {
  auto project = project_artifacts_dir("u1", "p1");
  ASSERT_TRUE(project.ok()) << project.error();
  EXPECT_EQ(*project, user_dir() / "artifacts" / "p1");
  EXPECT_TRUE(fs::is_directory(user_dir() / "artifacts"));
  // This has to be checked before dubbing_dir runs, because that getter creates p1 on the way to
  // its own folder.
  EXPECT_FALSE(fs::exists(*project));

  auto dubbing = dubbing_dir("u1", "p1", "m1");
  ASSERT_TRUE(dubbing.ok()) << dubbing.error();
  EXPECT_EQ(*dubbing, user_dir() / "artifacts" / "p1" / "dubbing" / "m1");
  EXPECT_TRUE(fs::is_directory(*dubbing));
  auto subtitles = subtitle_audio_dir("u1", "p1", "m1");
  ASSERT_TRUE(subtitles.ok());
  EXPECT_EQ(*subtitles, user_dir() / "artifacts" / "p1" / "subtitles" / "m1");
  auto words = word_timings_dir("u1", "p1");
  ASSERT_TRUE(words.ok());
  EXPECT_TRUE(fs::is_directory(user_dir() / "artifacts" / "p1" / "word-timings"));

  // The legacy folders are named but never created.
  EXPECT_EQ(*legacy_storage_dir(), base() / "storage");
  EXPECT_EQ(*legacy_artifacts_dir(), base() / "artifacts");
  EXPECT_FALSE(fs::exists(base() / "storage"));
}

TEST_F(layout_folders, AFileInPlaceOfAFolderFailsEveryGetterBelowIt) {
  // A plain file now stands where the storage folder belongs, so no folder can be made at or below
  // that path.
  write_text(user_dir() / "storage", "not a folder");
  for (auto result : {storage_dir("u1"), projects_dir("u1"), media_metadata_dir("u1")}) {
    ASSERT_FALSE(result.ok());
    // All three getters report the storage folder, not their own, because that is the level that
    // fails. Only the prefix is compared exactly; the next check just requires some reason after
    // it.
    EXPECT_TRUE(result.error().starts_with("Failed to create storage dir: ")) << result.error();
    EXPECT_GT(result.error().size(), std::string("Failed to create storage dir: ").size());
  }
  // The artifacts folder lies beside storage, not below it, so it is unaffected.
  EXPECT_TRUE(artifacts_dir("u1").ok());
}

TEST_F(layout_folders, EnsureLayoutWritesTheExactLayoutFileEveryTime) {
  const std::string expected =
      R"({"artifactDirectories":{"proxies":"proxies","render":"render","thumbnails":"thumbnails","waveforms":"waveforms"},"layoutVersion":2})";
  // Guards the literal itself: a slip while editing it stops the test before ensure_layout runs.
  ASSERT_EQ(expected.size(), 131u);
  // The second round finds layout.json already there and must replace it with the same bytes,
  // leaving no temporary file beside it.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(ensure_layout("u1").ok());
    EXPECT_EQ(read_text(user_dir() / "storage" / "layout.json"), expected);
    EXPECT_FALSE(fs::exists(user_dir() / "storage" / "layout.json.tmp"));
  }
  for (const char* folder : {"storage/projects", "storage/media-metadata", "artifacts"}) {
    EXPECT_TRUE(fs::is_directory(user_dir() / folder)) << folder;
  }
  // The file only names the artifact folders; ensure_layout does not create them.
  EXPECT_FALSE(fs::exists(user_dir() / "artifacts" / "waveforms"));
}

TEST_F(layout_folders, EnsureLayoutRemovesTheOldMediaFolder) {
  // This media folder sits in the base folder, outside any user's tree, and is removed with
  // everything nested in it.
  write_text(base() / "media" / "deep" / "old.bin", "x");
  write_text(base() / "storage" / "keep.json", "{}");
  ASSERT_TRUE(ensure_layout("u1").ok());
  EXPECT_FALSE(fs::exists(base() / "media"));
  EXPECT_TRUE(fs::exists(base() / "storage" / "keep.json"));  // the migration's business

  // A link named media goes as a link; what it points to stays.
  write_text(temp_.path() / "elsewhere" / "precious.bin", "x");
  fs::create_directory_symlink(temp_.path() / "elsewhere", base() / "media");
  ASSERT_TRUE(ensure_layout("u1").ok());
  // symlink_status looks at the link itself, so a link left behind would be noticed even if its
  // target were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(base() / "media")));
  EXPECT_TRUE(fs::exists(temp_.path() / "elsewhere" / "precious.bin"));
}

// Removing the old folder is the last step, so a failure there is reported although layout.json is
// already in place. The file named media is left as it was.
TEST_F(layout_folders, APlainFileNamedMediaFailsAfterTheLayoutIsWritten) {
  write_text(base() / "media", "a file");
  auto result = ensure_layout("u1");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Failed to remove legacy media dir: Not a directory");
  EXPECT_TRUE(fs::exists(user_dir() / "storage" / "layout.json"));
  EXPECT_TRUE(fs::exists(base() / "media"));
}

TEST_F(layout_folders, LayoutCommandsNeedASignedInUser) {
  // The arguments are valid, so the missing user is the only reason to refuse.
  for (const auto& [name, args] : std::vector<std::pair<std::string, Json>>{
           {"ensure_filesystem_layout", Json::object()}, {"delete_project_artifacts", {{"projectId", "p1"}}}}) {
    EXPECT_EQ(call(name, args), error("No user is currently authenticated. Please log in.")) << name;
  }
  // Checked before sign_in(), to show that the refused commands created nothing.
  EXPECT_FALSE(fs::exists(base()));
  sign_in();
  EXPECT_EQ(call("ensure_filesystem_layout"), Json());
  EXPECT_TRUE(fs::exists(user_dir() / "storage" / "layout.json"));
}

TEST_F(layout_folders, DeleteProjectArtifactsRemovesOnlyThatProjectsArtifacts) {
  sign_in();
  for (const char* file : {"p1/waveforms/m1.tlwv", "p1/word-timings/j1.json", "p1/dubbing/m1/c1.mp3", "p1/audio/m1.wav",
                           "p2/waveforms/m1.tlwv"}) {
    write_text(user_dir() / "artifacts" / file, "x");
  }
  // The record and the metadata belong to the same project p1 but are kept outside its artifacts
  // folder, so they must still load after the deletion.
  ASSERT_EQ(call("save_project_record", {{"projectId", "p1"}, {"project", {{"a", 1}}}}), Json());
  ASSERT_EQ(call("save_media_metadata", {{"projectId", "p1"}, {"mediaId", "m1"}, {"metadata", 1}}), Json());

  EXPECT_EQ(call("delete_project_artifacts", {{"projectId", "p1"}}), Json());
  EXPECT_FALSE(fs::exists(user_dir() / "artifacts" / "p1"));
  EXPECT_TRUE(fs::exists(user_dir() / "artifacts" / "p2" / "waveforms" / "m1.tlwv"));
  EXPECT_EQ(call("load_project_record", {{"projectId", "p1"}}), Json({{"a", 1}}));
  EXPECT_EQ(call("load_media_metadata", {{"projectId", "p1"}, {"mediaId", "m1"}}), Json(1));

  // Nothing there: success, and the user's artifacts folder stays.
  EXPECT_EQ(call("delete_project_artifacts", {{"projectId", "never"}}), Json());
  // Only the project's own folder may go, never its parent, even when there is no project folder
  // to remove.
  EXPECT_TRUE(fs::is_directory(user_dir() / "artifacts"));

  // These ids would change the path if they were joined to it unchecked: ".." below artifacts is
  // the user's whole folder, and "a/b" reaches a level too deep. Each must be refused before
  // anything is deleted.
  for (const char* bad : {"../p2", "p2\\x", "..", "a/b"}) {
    EXPECT_EQ(call("delete_project_artifacts", {{"projectId", bad}}),
              error("project_id contains unsupported characters"))
        << bad;
  }
  EXPECT_TRUE(fs::exists(user_dir() / "artifacts" / "p2"));
}
