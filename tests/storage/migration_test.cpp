// Moving the storage of the layout before accounts into the signed-in user's folders.
#include "storage_fixture.hpp"

using namespace tessaline;
using namespace tessaline::testing;

using storage_migration = StorageTest;

// Moves what lies in the storage and artifacts folders directly under the data folder into the
// signed-in user's own folders, and checks the reply, the new places and whatever stays behind.
// The unit of a move is a top-level entry: it goes whole, or stays if the user already has one of
// that name. Legacy files are planted with write_text, since the commands themselves write only
// below the user's folder. A linked or empty legacy folder counts as nothing to move.
TEST_F(storage_migration, NothingToMoveRepliesFalseAndCreatesNothing) {
  sign_in();
  EXPECT_EQ(call("migrate_legacy_storage_to_user"), Json(false));
  EXPECT_FALSE(fs::exists(user_dir()));

  // An empty legacy folder gives false as well, and it is left in place.
  fs::create_directories(base() / "storage");
  EXPECT_EQ(call("migrate_legacy_storage_to_user"), Json(false));
  EXPECT_TRUE(fs::is_directory(base() / "storage"));
  EXPECT_FALSE(fs::exists(user_dir()));

  // A plain file under the name of a legacy folder is passed over, not reported as an error.
  write_text(base() / "artifacts", "a file, not a folder");
  EXPECT_EQ(call("migrate_legacy_storage_to_user"), Json(false));
}

TEST_F(storage_migration, MovesEveryEntryWholeAndRemovesTheLegacyFolders) {
  write_text(base() / "storage" / "folders.json", R"([{"id":"f1"}])");
  write_text(base() / "storage" / "projects" / "p1.json", R"({"id":"p1"})");
  write_text(base() / "storage" / "media-metadata" / "p1.json", R"({"m1":1})");
  write_text(base() / "artifacts" / "p1" / "waveforms" / "m1.tlwv", "wave");
  sign_in();
  EXPECT_EQ(call("migrate_legacy_storage_to_user"), Json(true));
  EXPECT_FALSE(fs::exists(base() / "storage"));
  EXPECT_FALSE(fs::exists(base() / "artifacts"));
  EXPECT_EQ(read_text(user_dir() / "artifacts" / "p1" / "waveforms" / "m1.tlwv"), "wave");
  EXPECT_EQ(call("load_folders"), Json::parse(R"([{"id":"f1"}])"));
  EXPECT_EQ(call("load_project_record", {{"projectId", "p1"}}), Json::parse(R"({"id":"p1"})"));
  EXPECT_EQ(call("load_media_metadata", {{"projectId", "p1"}, {"mediaId", "m1"}}), Json(1));

  // The move happens once: a repeat finds nothing, and a user who signs in later gets none of the
  // data the first one took.
  EXPECT_EQ(call("migrate_legacy_storage_to_user"), Json(false));
  sign_in("u2");
  EXPECT_EQ(call("migrate_legacy_storage_to_user"), Json(false));
  EXPECT_EQ(call("load_folders"), Json::array());
}

TEST_F(storage_migration, OnlyArtifactsStillCreatesTheUsersStorageFolder) {
  write_text(base() / "artifacts" / "p1" / "word-timings" / "j1.json", "[1]");
  sign_in();
  EXPECT_EQ(call("migrate_legacy_storage_to_user"), Json(true));
  // The storage folder is made even though no legacy storage existed.
  EXPECT_TRUE(fs::is_directory(user_dir() / "storage"));
  EXPECT_EQ(call("load_word_timing_artifact", {{"projectId", "p1"}, {"jobId", "j1"}}), Json::array({1}));
  EXPECT_FALSE(fs::exists(base() / "artifacts"));
}

TEST_F(storage_migration, EntriesTheUserAlreadyHasAreNeitherMovedNorDestroyed) {
  sign_in();
  ASSERT_EQ(call("save_folders", {{"folders", Json::array({"mine"})}}), Json());
  // Saving p0 creates the user's projects folder, and that alone makes the legacy projects entry a
  // conflict, although the two hold different projects.
  ASSERT_EQ(call("save_project_record", {{"projectId", "p0"}, {"project", "mine"}}), Json());
  write_text(base() / "storage" / "folders.json", R"(["legacy"])");
  write_text(base() / "storage" / "projects" / "p1.json", R"("legacy project")");
  write_text(base() / "storage" / "layout-notes.txt", "moves");

  EXPECT_EQ(call("migrate_legacy_storage_to_user"), Json(true));
  EXPECT_EQ(call("load_folders"), Json::array({"mine"}));
  // Only the user's own record is listed, so the two projects folders were not merged and the
  // legacy p1 was not brought in.
  EXPECT_EQ(call("load_all_project_records"), Json::array({"mine"}));
  EXPECT_EQ(read_text(user_dir() / "storage" / "layout-notes.txt"), "moves");
  // The skipped entries stay where they were, untouched.
  EXPECT_EQ(read_text(base() / "storage" / "folders.json"), R"(["legacy"])");
  EXPECT_EQ(read_text(base() / "storage" / "projects" / "p1.json"), R"("legacy project")");
  EXPECT_EQ(names_in(base() / "storage"), (std::vector<std::string>{"folders.json", "projects"}));

  // Later calls find them again and still destroy nothing.
  EXPECT_EQ(call("migrate_legacy_storage_to_user"), Json(true));
  EXPECT_EQ(read_text(base() / "storage" / "folders.json"), R"(["legacy"])");
  EXPECT_EQ(call("load_folders"), Json::array({"mine"}));
}

TEST_F(storage_migration, AFailedMoveStopsWithBothPathsQuotedAndKeepsEverything) {
  // A data folder so deep that the user's copy of one legacy name exceeds the
  // system's path limit while the legacy path itself does not.
  const std::string entry = "a\"b'c";
  fs::path deep = temp_.path();
  // The Linux path limit is 4096 bytes with the ending NUL, so 4088 fits and 4097 does not. The
  // user's storage folder itself comes to 4091 and can still be created, which leaves the move as
  // the step that fails.
  const std::size_t wanted_base = 4074;  // <base>/storage/<entry> 4088, <base>/users/u1/storage/<entry> 4097
  const std::size_t suffix = std::string("/com.tessaline.desktop").size();
  while (deep.string().size() + suffix < wanted_base) {
    // The room left for this name, less one for the separator that /= adds. The cap of 200 keeps
    // each name under the usual limit of 255 bytes.
    std::size_t room = wanted_base - suffix - deep.string().size() - 1;
    deep /= std::string(std::min<std::size_t>(room, 200), 'd');
  }
  // The lengths above only work out if the base is exact to the byte, so this is checked before
  // anything is created.
  ASSERT_EQ(deep.string().size() + suffix, wanted_base);
  fs::create_directories(deep);
  // Must be set before the commands run, as it is what puts their data folder under the deep path.
  setenv("XDG_DATA_HOME", deep.c_str(), 1);
  const fs::path legacy = deep / "com.tessaline.desktop";
  write_text(legacy / "storage" / entry, "1");
  write_text(legacy / "artifacts" / "p1", "x");
  sign_in();

  Json result = call("migrate_legacy_storage_to_user");
  const fs::path target = legacy / "users" / "u1" / "storage" / entry;
  // Puts a backslash before both kinds of quote and wraps the path in double quotes, so the entry
  // ends as a\"b\'c" in the message.
  const auto quote = [](const fs::path& p) {
    std::string out;
    for (char c : p.string()) out += (c == '"' || c == '\'') ? std::string("\\") + c : std::string(1, c);
    return "\"" + out + "\"";
  };
  EXPECT_EQ(result, error("Failed to move " + quote(legacy / "storage" / entry) + " to " + quote(target) +
                          ": File name too long"));
  EXPECT_TRUE(fs::exists(legacy / "storage" / entry));
  EXPECT_TRUE(fs::exists(legacy / "artifacts" / "p1"));  // not handled after the failure
}

TEST_F(storage_migration, ALinkInPlaceOfALegacyFolderIsNotFollowed) {
  const fs::path outside = temp_.path() / "outside";
  write_text(outside / "projects" / "p1.json", R"({"id":"not the user's"})");
  write_text(outside / "secret.txt", "stays");
  sign_in();
  for (const char* legacy : {"storage", "artifacts"}) {
    // Creating a link needs its parent folder, and nothing has made the data folder yet.
    fs::create_directories(base());
    fs::create_directory_symlink(outside, base() / legacy);
    EXPECT_EQ(call("migrate_legacy_storage_to_user"), Json(false)) << legacy;
    EXPECT_TRUE(fs::is_symlink(base() / legacy)) << legacy;
    // Removes the link and not what it points to, so the next round tests the other name alone.
    fs::remove(base() / legacy);
  }
  EXPECT_EQ(names_in(outside), (std::vector<std::string>{"projects", "secret.txt"}));
  EXPECT_EQ(read_text(outside / "secret.txt"), "stays");
  // Had the link been followed, the outside project would be listed here.
  EXPECT_EQ(call("load_all_project_records"), Json::array());

  // A real legacy folder still moves beside a linked one.
  fs::create_directory_symlink(outside, base() / "artifacts");
  // The linked artifacts folder must neither stop the real storage folder from moving nor be
  // followed itself.
  write_text(base() / "storage" / "folders.json", R"(["legacy"])");
  EXPECT_EQ(call("migrate_legacy_storage_to_user"), Json(true));
  EXPECT_EQ(call("load_folders"), Json::array({"legacy"}));
  EXPECT_EQ(names_in(outside), (std::vector<std::string>{"projects", "secret.txt"}));
}
