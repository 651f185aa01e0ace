// Project records through the commands, and the signed-in user gate of every storage command.
#include "storage_fixture.hpp"

using namespace tessaline;
using namespace tessaline::testing;

using storage_project_records = StorageTest;

// The table gives each command the arguments it needs, such as a projectId, a mediaId and valid
// base64 text, so the reply can only come from the sign-in check and not from an argument error.
TEST_F(storage_project_records, EveryUserCommandFailsWithoutASignedInUserAndTouchesNothing) {
  const std::vector<std::pair<std::string, Json>> commands = {
      {"save_project_record", {{"projectId", "p1"}, {"project", Json::object()}}},
      {"load_project_record", {{"projectId", "p1"}}},
      {"load_all_project_records", Json::object()},
      {"delete_project_record", {{"projectId", "p1"}}},
      {"clear_project_records", Json::object()},
      {"save_media_metadata", {{"projectId", "p1"}, {"mediaId", "m1"}, {"metadata", 1}}},
      {"load_media_metadata", {{"projectId", "p1"}, {"mediaId", "m1"}}},
      {"load_all_media_metadata", {{"projectId", "p1"}}},
      {"delete_media_metadata", {{"projectId", "p1"}, {"mediaId", "m1"}}},
      {"clear_media_metadata", {{"projectId", "p1"}}},
      {"clear_all_media_metadata", Json::object()},
      {"load_folders", Json::object()},
      {"save_folders", {{"folders", Json::array()}}},
      {"save_word_timing_artifact", {{"projectId", "p1"}, {"jobId", "j1"}, {"artifact", 1}}},
      {"load_word_timing_artifact", {{"projectId", "p1"}, {"jobId", "j1"}}},
      {"save_dubbing_audio",
       {{"projectId", "p1"}, {"mediaId", "m1"}, {"clauseGroupId", "c1"}, {"audioBase64", "QQ=="}}},
      {"ensure_filesystem_layout", Json::object()},
      {"delete_project_artifacts", {{"projectId", "p1"}}},
      {"migrate_legacy_storage_to_user", Json::object()},
  };
  // The file sits in the old place outside any user folder, where migrate_legacy_storage_to_user
  // would have something to move if it ran.
  write_text(base() / "storage" / "folders.json", "[]");  // legacy data must stay put too
  for (const auto& [name, args] : commands) {
    // The text is compared whole, so every command in the table must give the very same message.
    // The name is printed because a failure inside the loop would otherwise not tell which command
    // it was.
    EXPECT_EQ(call(name, args), error("No user is currently authenticated. Please log in.")) << name;
  }
  // A folder for users would mean that some command had prepared its paths before it asked who is
  // signed in. The refusal has to come first, for loads as well as for saves.
  EXPECT_FALSE(fs::exists(base() / "users"));
  EXPECT_TRUE(fs::exists(base() / "storage" / "folders.json"));

  // Signing out closes the gate again.
  sign_in();
  // An empty array instead of an error shows that the gate is open, so the error after
  // clear_current_user comes from the sign-out and not from a session that never began.
  EXPECT_EQ(call("load_all_project_records"), Json::array());
  ASSERT_EQ(call("clear_current_user"), Json());
  EXPECT_EQ(call("load_folders"), error("No user is currently authenticated. Please log in."));
}

// The names are sorted at each level on the way to disk: bookmarks comes before metadata, id
// before updatedAt, and a before z inside the track. Array elements keep their places, since their
// order is part of the value.
TEST_F(storage_project_records, SaveAndLoadKeepTheValueWithMembersInByteOrder) {
  sign_in();
  Json project = Json::parse(
      R"({"version":9,"metadata":{"updatedAt":"2024","id":"p1"},"tracks":[{"z":1,"a":2}],"bookmarks":[],"settings":{}})");
  ASSERT_EQ(call("save_project_record", {{"projectId", "p1"}, {"project", project}}), Json());
  const std::string stored = read_text(user_dir() / "storage" / "projects" / "p1.json");
  EXPECT_EQ(
      stored,
      R"({"bookmarks":[],"metadata":{"id":"p1","updatedAt":"2024"},"settings":{},"tracks":[{"a":2,"z":1}],"version":9})");
  // The reply is compared as text with the file, so a load that gave the same value with its
  // members in another order would fail here.
  EXPECT_EQ(call("load_project_record", {{"projectId", "p1"}}).dump(), stored);

  // A second save replaces the whole record and leaves no temporary file.
  ASSERT_EQ(call("save_project_record", {{"projectId", "p1"}, {"project", {1, "two", nullptr}}}), Json());
  EXPECT_EQ(call("load_project_record", {{"projectId", "p1"}}), Json({1, "two", nullptr}));
  EXPECT_EQ(names_in(user_dir() / "storage" / "projects"), std::vector<std::string>{"p1.json"});
}

// The arguments go to the dispatcher as raw text, because a Json object holds one member per name
// and would drop the repeated b before the command saw it. Of b:1 and b:2 the later one stays, and
// sorting then puts a in front, which gives a:1, b:2.
TEST_F(storage_project_records, DuplicateMembersKeepTheLaterValue) {
  sign_in();
  // The test and the responder share ownership of the promise, so it stays alive until the reply
  // has been set, whichever of them lets go first. The get on the future below waits for that
  // reply.
  auto promise = std::make_shared<std::promise<Reply>>();
  auto future = promise->get_future();
  dispatcher_.invoke({"save_project_record", R"({"projectId":"p1","project":{"b":1,"a":1,"b":2}})",
                      Responder([promise](Reply r) { promise->set_value(std::move(r)); })});
  ASSERT_EQ(reply_json(future.get()), Json());
  EXPECT_EQ(read_text(user_dir() / "storage" / "projects" / "p1.json"), R"({"a":1,"b":2})");
}

TEST_F(storage_project_records, MissingAndNullRecordsLoadAsNull) {
  sign_in();
  // A record that was never saved is a null reply and not an error. The load does create the
  // projects folder, but leaves no file in it.
  EXPECT_EQ(call("load_project_record", {{"projectId", "never"}}), Json());
  EXPECT_TRUE(fs::is_directory(user_dir() / "storage" / "projects"));
  EXPECT_TRUE(fs::is_empty(user_dir() / "storage" / "projects"));
  // Null is a value that can be saved, and it loads as the same reply as a missing record. A
  // caller can't tell the two apart by the reply alone.
  ASSERT_EQ(call("save_project_record", {{"projectId", "p1"}, {"project", nullptr}}), Json());
  EXPECT_EQ(call("load_project_record", {{"projectId", "p1"}}), Json());
}

// Only names whose extension is exactly .json count, in lower case. The leading dot of a file
// named just .json starts its name and not an extension, so that file is passed over too. The
// blank p4.json does match, but holds no value and adds nothing to the list.
TEST_F(storage_project_records, LoadAllReadsOnlyJsonRecords) {
  sign_in();
  EXPECT_EQ(call("load_all_project_records"), Json::array());
  const fs::path folder = user_dir() / "storage" / "projects";
  write_text(folder / "p1.json", R"({"id":"p1"})");
  write_text(folder / "p2.json.tmp", R"({"id":"tmp"})");
  write_text(folder / "p3.JSON", R"({"id":"upper"})");
  write_text(folder / "p4.json", "  \n");
  write_text(folder / ".json", R"({"id":"dot"})");
  write_text(folder / "notes.txt", "x");
  EXPECT_EQ(call("load_all_project_records"), Json::parse(R"([{"id":"p1"}])"));

  ASSERT_EQ(call("save_project_record", {{"projectId", "p5"}, {"project", 5}}), Json());
  Json all = call("load_all_project_records");
  ASSERT_TRUE(all.is_array());
  // The two are the object in p1.json and the number 5. Only the count is checked, since a folder
  // gives its entries in no fixed order.
  EXPECT_EQ(all.size(), 2u);

  // One file that does not parse turns the whole reply into an error, so a caller never takes a
  // partial list for the full one. The rest of the message is the parser's own wording, hence the
  // check on the prefix alone.
  write_text(folder / "broken.json", "{");
  Json failed = call("load_all_project_records");
  ASSERT_TRUE(failed.contains("error"));
  EXPECT_TRUE(failed["error"].get<std::string>().starts_with("Failed to parse JSON: ")) << failed;
  // The broken file has to go first, or the next error could come from it and not from the folder.
  fs::remove(folder / "broken.json");

  // Entries are chosen by name and not by type, so a folder called dir.json is opened like a
  // record and its read error fails the listing.
  fs::create_directory(folder / "dir.json");
  Json folder_entry = call("load_all_project_records");
  EXPECT_EQ(folder_entry, error("Failed to read file: Is a directory"));
}

TEST_F(storage_project_records, DeleteAndClear) {
  sign_in();
  for (const char* id : {"p1", "p2"}) {
    ASSERT_EQ(call("save_project_record", {{"projectId", id}, {"project", id}}), Json());
  }
  // The artifact and the media entry belong to the same project id, to show below that deleting or
  // clearing records reaches neither of them.
  write_text(user_dir() / "artifacts" / "p1" / "waveforms" / "m.tlwv", "x");
  ASSERT_EQ(call("save_media_metadata", {{"projectId", "p1"}, {"mediaId", "m1"}, {"metadata", 1}}), Json());

  EXPECT_EQ(call("delete_project_record", {{"projectId", "p1"}}), Json());
  // Deleting a record that is already gone succeeds, so a repeated delete does no harm.
  EXPECT_EQ(call("delete_project_record", {{"projectId", "p1"}}), Json());
  EXPECT_EQ(call("load_all_project_records"), Json::array({"p2"}));
  EXPECT_TRUE(fs::exists(user_dir() / "artifacts" / "p1" / "waveforms" / "m.tlwv"));
  EXPECT_EQ(call("load_media_metadata", {{"projectId", "p1"}, {"mediaId", "m1"}}), Json(1));

  // Listings skip this leftover, but clearing must remove it as well. The second round clears a
  // folder that is already empty, which has to succeed and keep the folder.
  write_text(user_dir() / "storage" / "projects" / "p9.json.tmp", "x");
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(call("clear_project_records"), Json());
    EXPECT_TRUE(fs::is_directory(user_dir() / "storage" / "projects"));
    EXPECT_TRUE(fs::is_empty(user_dir() / "storage" / "projects"));
  }
  EXPECT_EQ(call("load_media_metadata", {{"projectId", "p1"}, {"mediaId", "m1"}}), Json(1));
}

TEST_F(storage_project_records, IdChecksAndUsersAreSeparate) {
  sign_in();
  EXPECT_EQ(call("save_project_record", {{"projectId", "p.1"}, {"project", 1}}),
            error("project_id contains unsupported characters"));
  EXPECT_EQ(call("load_project_record", {{"projectId", ""}}), error("project_id cannot be empty"));
  // A missing project key is an argument error, unlike a project that is present and null, which
  // is saved as a record.
  EXPECT_EQ(call("save_project_record", {{"projectId", "p1"}}),
            error("invalid args `project` for command `save_project_record`: command save_project_record missing "
                  "required key project"));
  // None of the three refused calls, the load included, got as far as creating the folder: ids and
  // arguments are checked before any path is made.
  EXPECT_FALSE(fs::exists(user_dir() / "storage" / "projects"));

  ASSERT_EQ(call("save_project_record", {{"projectId", "p1"}, {"project", "mine"}}), Json());
  // Signing in as another user switches the folder without a sign-out in between. The same id is
  // then a missing record for u2, and the clear empties only the folder of u2, so the record of u1
  // is still there at the end.
  sign_in("u2");
  EXPECT_EQ(call("load_project_record", {{"projectId", "p1"}}), Json());
  EXPECT_EQ(call("clear_project_records"), Json());
  sign_in("u1");
  EXPECT_EQ(call("load_project_record", {{"projectId", "p1"}}), Json("mine"));
}
