// Media metadata: one object per project keyed by media id.
#include <future>
#include <set>
#include <thread>

#include "storage_fixture.hpp"

using namespace tessaline;
using namespace tessaline::testing;

using storage_media_metadata = StorageTest;

namespace {

// Drives the commands that keep a project's media metadata in one JSON object, p1.json for project
// p1, with media ids as its members. A save or delete of one record has to read that object,
// change one member and write it back, so the tests dwell on what must not be lost: other records,
// files that cannot be read and parallel saves. ids() names a record and with_metadata() adds the
// value to store. Clearing works on whole files and needs no readable content.
Json ids(const std::string& project, const std::string& media) { return {{"projectId", project}, {"mediaId", media}}; }

// Builds on ids() so that saves address a record just as loads and deletes do. The value is set by
// key, which keeps any JSON, null included, as one member.
Json with_metadata(const std::string& project, const std::string& media, Json metadata) {
  Json args = ids(project, media);
  args["metadata"] = std::move(metadata);
  return args;
}

}  // namespace

TEST_F(storage_media_metadata, RecordsAreKeptPerMediaIdInByteOrder) {
  sign_in();
  // The ids arrive out of order and must come back by byte value: 1 is 0x31, B 0x42, _ 0x5F and a
  // 0x61. After the shared a, the hyphen (0x2D) sorts before the underscore (0x5F).
  for (const char* media : {"a_b", "a", "_x", "B", "a-b", "1"}) {
    ASSERT_EQ(call("save_media_metadata", with_metadata("p1", media, {{"id", media}, {"z", 1}, {"a", 2}})), Json());
  }
  // A second save replaces the record whole; z and a from the first one must be gone, not merged.
  ASSERT_EQ(call("save_media_metadata", with_metadata("p1", "a", {{"id", "a"}, {"second", true}})), Json());
  ASSERT_EQ(call("save_media_metadata", with_metadata("p2", "a", "other project")), Json());

  Json all = call("load_all_media_metadata", {{"projectId", "p1"}});
  std::vector<std::string> order;
  for (const auto& record : all) order.push_back(record["id"]);
  EXPECT_EQ(order, (std::vector<std::string>{"1", "B", "_x", "a", "a-b", "a_b"}));
  EXPECT_EQ(call("load_media_metadata", ids("p1", "a")).dump(), R"({"id":"a","second":true})");
  EXPECT_EQ(call("load_media_metadata", ids("p1", "B")).dump(), R"({"a":2,"id":"B","z":1})");
  EXPECT_EQ(call("load_media_metadata", ids("p2", "a")), Json("other project"));
  EXPECT_EQ(call("load_media_metadata", ids("p1", "missing")), Json());

  const std::string file = read_text(user_dir() / "storage" / "media-metadata" / "p1.json");
  EXPECT_TRUE(file.starts_with(R"({"1":{"a":2,"id":"1","z":1},"B":)")) << file;
}

TEST_F(storage_media_metadata, ARecordSavedAsNullIsAMemberLikeAnyOther) {
  sign_in();
  ASSERT_EQ(call("save_media_metadata", with_metadata("p1", "m1", nullptr)), Json());
  // This reply is the same as for a missing record; only the list below, with its one null
  // element, shows that the member exists.
  EXPECT_EQ(call("load_media_metadata", ids("p1", "m1")), Json());
  EXPECT_EQ(call("load_all_media_metadata", {{"projectId", "p1"}}), Json::array({nullptr}));
}

TEST_F(storage_media_metadata, AProjectWithoutAFileReadsEmptyAndCreatesNoFile) {
  sign_in();
  EXPECT_EQ(call("load_media_metadata", ids("p1", "m1")), Json());
  EXPECT_EQ(call("load_all_media_metadata", {{"projectId", "p1"}}), Json::array());
  // Deleting from or clearing a project that has no file is a success, not an error.
  EXPECT_EQ(call("delete_media_metadata", ids("p1", "m1")), Json());
  EXPECT_EQ(call("clear_media_metadata", {{"projectId", "p1"}}), Json());
  EXPECT_TRUE(fs::is_directory(user_dir() / "storage" / "media-metadata"));
  EXPECT_TRUE(fs::is_empty(user_dir() / "storage" / "media-metadata"));
}

TEST_F(storage_media_metadata, DeletingTheLastRecordRemovesTheFile) {
  sign_in();
  const fs::path file = user_dir() / "storage" / "media-metadata" / "p1.json";
  ASSERT_EQ(call("save_media_metadata", with_metadata("p1", "m1", 1)), Json());
  ASSERT_EQ(call("save_media_metadata", with_metadata("p1", "m2", 2)), Json());
  // Deleting an unknown id succeeds and must leave the other records as they were.
  EXPECT_EQ(call("delete_media_metadata", ids("p1", "absent")), Json());
  EXPECT_EQ(read_text(file), R"({"m1":1,"m2":2})");
  EXPECT_EQ(call("delete_media_metadata", ids("p1", "m1")), Json());
  EXPECT_EQ(read_text(file), R"({"m2":2})");
  // Once the last member goes, the file goes too, instead of staying behind as {}.
  EXPECT_EQ(call("delete_media_metadata", ids("p1", "m2")), Json());
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(storage_media_metadata, BlankAndCorruptFiles) {
  sign_in();
  const fs::path file = user_dir() / "storage" / "media-metadata" / "p1.json";
  write_text(file, " \n \n");
  EXPECT_EQ(call("load_media_metadata", ids("p1", "m1")), Json());
  EXPECT_EQ(call("load_all_media_metadata", {{"projectId", "p1"}}), Json::array());
  ASSERT_EQ(call("save_media_metadata", with_metadata("p1", "m1", 1)), Json());
  EXPECT_EQ(read_text(file), R"({"m1":1})");

  // All four parse as JSON but none is an object, so the error is about shape and not syntax.
  for (const char* corrupt : {"[]", "null", "\"text\"", "3"}) {
    write_text(file, corrupt);
    const Json expected = error("Media metadata file is corrupted");
    EXPECT_EQ(call("save_media_metadata", with_metadata("p1", "m1", 1)), expected) << corrupt;
    EXPECT_EQ(call("load_media_metadata", ids("p1", "m1")), expected) << corrupt;
    EXPECT_EQ(call("load_all_media_metadata", {{"projectId", "p1"}}), expected) << corrupt;
    EXPECT_EQ(call("delete_media_metadata", ids("p1", "m1")), expected) << corrupt;
    // Neither the save nor the delete may touch the corrupt file, so whatever it still holds is
    // kept.
    EXPECT_EQ(read_text(file), corrupt);
  }
  // Clearing removes the file without looking at its content, which makes it the way out of the
  // corrupt state.
  EXPECT_EQ(call("clear_media_metadata", {{"projectId", "p1"}}), Json());
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(storage_media_metadata, AFileThatCannotBeReadIsNeverRewrittenFromAnEmptyMap) {
  sign_in();
  const fs::path folder = user_dir() / "storage" / "media-metadata";
  ASSERT_EQ(call("save_media_metadata", with_metadata("p1", "m1", 1)), Json());
  // Replace the file by a link loop: it exists but cannot be read.
  fs::rename(folder / "p1.json", folder / "kept.json");
  // The relative target resolves inside the same folder, so the link points at itself and each
  // attempt to open it fails with a loop error.
  fs::create_symlink("p1.json", folder / "p1.json");
  // If a failed read were taken for a missing file, this save would write {"m2":2} and drop m1
  // without a word.
  Json result = call("save_media_metadata", with_metadata("p1", "m2", 2));
  EXPECT_EQ(result, error("Failed to read file: Too many levels of symbolic links"));
  // The link still being there shows that nothing was renamed over it.
  EXPECT_TRUE(fs::is_symlink(folder / "p1.json"));
  EXPECT_EQ(call("delete_media_metadata", ids("p1", "m1")), result);
  EXPECT_TRUE(fs::is_symlink(folder / "p1.json"));
}

TEST_F(storage_media_metadata, IdsAreCheckedMediaFirstBeforeAnythingIsCreated) {
  sign_in();
  struct Case {
    std::string project;
    std::string media;
    std::string error;
  };
  // The fourth id ends in a two-byte UTF-8 letter, so letters outside ASCII are refused too. In
  // the last row both ids are bad and the media id is the one reported.
  for (const auto& c : std::vector<Case>{{"p1", "m 1", "media_id contains unsupported characters"},
                                         {"p1", "m.1", "media_id contains unsupported characters"},
                                         {"p1", "m/1", "media_id contains unsupported characters"},
                                         {"p1", "m\xC3\xA9", "media_id contains unsupported characters"},
                                         {"", "m1", "project_id cannot be empty"},
                                         {"p.1", "", "media_id cannot be empty"}}) {
    for (const char* command : {"save_media_metadata", "load_media_metadata", "delete_media_metadata"}) {
      // The same arguments go to all three commands, so load and delete have to ignore the
      // metadata member they do not use.
      EXPECT_EQ(call(command, with_metadata(c.project, c.media, 1)), error(c.error)) << command << " " << c.media;
    }
  }
  EXPECT_FALSE(fs::exists(user_dir()));
}

TEST_F(storage_media_metadata, ClearAllEmptiesOnlyThisUsersFolder) {
  // The second user's record is saved first, under the same project id, so that the clear below
  // could hit it if it reached past the current user.
  sign_in("u2");
  ASSERT_EQ(call("save_media_metadata", with_metadata("p1", "m1", 1)), Json());
  sign_in();
  for (const char* project : {"p1", "p2"}) {
    ASSERT_EQ(call("save_media_metadata", with_metadata(project, "m1", 1)), Json());
  }
  // The stray file shows that everything in the folder is removed, not only the project files.
  write_text(user_dir() / "storage" / "media-metadata" / "stray.txt", "x");
  ASSERT_EQ(call("save_folders", {{"folders", Json::array({1})}}), Json());
  EXPECT_EQ(call("clear_all_media_metadata"), Json());
  EXPECT_TRUE(fs::is_directory(user_dir() / "storage" / "media-metadata"));
  EXPECT_TRUE(fs::is_empty(user_dir() / "storage" / "media-metadata"));
  // The folder list sits one level up in the same user's storage and has to survive.
  EXPECT_EQ(call("load_folders"), Json::array({1}));
  EXPECT_TRUE(fs::exists(user_dir("u2") / "storage" / "media-metadata" / "p1.json"));
}

// Each save rewrites the shared file, so two saves that read the same old object would lose one
// record. Sending them all before waiting for any reply gives them the chance to overlap.
TEST_F(storage_media_metadata, HundredParallelSavesOnOneProjectKeepEveryRecord) {
  sign_in();
  constexpr int kSaves = 100;
  std::vector<std::future<Reply>> replies;
  for (int i = 0; i < kSaves; ++i) {
    // The reply can arrive after this iteration has ended, so the callback shares ownership of the
    // promise.
    auto promise = std::make_shared<std::promise<Reply>>();
    replies.push_back(promise->get_future());
    Json args = with_metadata("p1", numbered("m", i), {{"index", i}});
    dispatcher_.invoke(
        {"save_media_metadata", args.dump(), Responder([promise](Reply r) { promise->set_value(std::move(r)); })});
  }
  // Every save must have replied before the load below, or the count could miss records still
  // being written.
  for (auto& reply : replies) ASSERT_EQ(reply_json(reply.get()), Json());

  Json all = call("load_all_media_metadata", {{"projectId", "p1"}});
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kSaves));
  // Distinct indexes rule out a right count made of repeated records.
  std::set<int> seen;
  for (const auto& record : all) seen.insert(record["index"].get<int>());
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kSaves));
}
