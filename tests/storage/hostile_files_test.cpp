// What a hostile user can plant in the data folder: links at temporary
// names, records nested far past the reading limit, FIFOs and stray bytes in
// place of records. The process survives every case and nothing outside the
// data folder changes.
#include <sys/stat.h>

#include "lib/json_text.hpp"
#include "storage/record_file.hpp"
#include "storage_fixture.hpp"

using namespace tessaline;
using namespace tessaline::storage;
using namespace tessaline::testing;

using storage_hostile_files = StorageTest;

namespace {

// Plants links, over-deep JSON, trailing bytes and a FIFO where the storage commands expect their
// own files, then checks that each command either works normally or replies an error. nested_text
// and nested_value build the same nesting as raw text and as a value, so a test can feed the
// reader from disk or the writer from memory; nested_text(2) is [[]]. The depth limit is inclusive
// on both sides: 512 levels load and 513 are refused.
std::string nested_text(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Starts from [] and wraps it depth - 1 times, so nested_value(3) dumps as [[[]]], the same as
// nested_text(3). A depth of 0 also gives [], which is one level. The loop builds from the inside
// out, so even 100000 levels need no recursion here.
Json nested_value(std::size_t depth) {
  Json value = Json::array();
  for (std::size_t i = 1; i < depth; ++i) value = Json::array({std::move(value)});
  return value;
}

}  // namespace

TEST_F(storage_hostile_files, LinksPlantedAtTemporaryNamesNeverRedirectAWrite) {
  sign_in();
  const fs::path outside = temp_.path() / "outside";
  write_text(outside / "victim", "untouched");
  struct Case {
    std::string name;
    std::string command;
    Json args;
    fs::path target;
  };
  // One row for each kind of file under test, as each command has its own target path and could
  // choose its temporary name differently.
  const std::vector<Case> cases = {
      {"record",
       "save_project_record",
       {{"projectId", "p1"}, {"project", {{"v", 1}}}},
       user_dir() / "storage" / "projects" / "p1.json"},
      {"preferences", "set_preference", {{"key", "k"}, {"value", "v"}}, base() / "preferences.json"},
      {"media map",
       "save_media_metadata",
       {{"projectId", "p1"}, {"mediaId", "m1"}, {"metadata", 1}},
       user_dir() / "storage" / "media-metadata" / "p1.json"},
      {"dub take",
       "save_dubbing_audio",
       {{"projectId", "p1"}, {"mediaId", "m1"}, {"clauseGroupId", "c1"}, {"audioBase64", "QUJD"}},
       user_dir() / "artifacts" / "p1" / "dubbing" / "m1" / "c1.mp3"},
  };
  for (const auto& c : cases) {
    fs::create_directories(c.target.parent_path());
    fs::path planted = c.target;
    // += extends the file name itself, giving p1.json.tmp beside the target; /= would have made a
    // child path.
    planted += ".tmp";
    fs::create_symlink(outside / "victim", planted);
    Json reply = call(c.command, c.args);
    // Successful replies differ between commands, a dub take replying its path for example, so
    // only the absence of an error is checked.
    EXPECT_FALSE(reply.is_object() && reply.contains("error")) << c.name << ": " << reply;
    // Had the writer written through the link and renamed it, the target would now be a link and
    // the victim would hold the record.
    EXPECT_FALSE(fs::is_symlink(c.target)) << c.name;
    EXPECT_TRUE(fs::is_regular_file(c.target)) << c.name;
    // symlink_status looks at the link itself; a plain exists would follow it to the victim and
    // say nothing about the planted name.
    EXPECT_FALSE(fs::exists(fs::symlink_status(planted))) << c.name << ": the planted link stays";
    EXPECT_EQ(read_text(outside / "victim"), "untouched") << c.name;
  }
  EXPECT_EQ(names_in(outside), std::vector<std::string>{"victim"});
  EXPECT_EQ(call("load_project_record", {{"projectId", "p1"}}), Json({{"v", 1}}));
  EXPECT_EQ(call("get_preference", {{"key", "k"}}), Json("v"));
}

TEST_F(storage_hostile_files, PlantedRecordFilesFailTheirLoadAndNeverTheProcess) {
  sign_in();
  const fs::path projects = user_dir() / "storage" / "projects";
  const std::string too_deep = "Failed to parse JSON: " + json_depth_message();
  struct Case {
    std::string name;
    std::string content;
    std::string error;  // empty: loads as written
  };
  // The run of opening braces is malformed from its second character, yet the depth error is
  // expected, so depth is judged before grammar. The last two rows pass an explicit length because
  // a plain literal would end at the NUL; a reader that stopped there would accept them as {"v":1}
  // and 42.
  const std::vector<Case> cases = {
      {"depth-511", nested_text(511), ""},
      {"depth-512", nested_text(512), ""},
      {"depth-513", nested_text(513), too_deep},
      {"depth-100k", nested_text(100000), too_deep},
      {"unterminated-100k", std::string(100000, '{'), too_deep},
      {"nul-then-garbage", std::string("{\"v\":1}\0x", 9), "Failed to parse JSON: "},
      {"number-nul", std::string("42\0x", 4), "Failed to parse JSON: "},
  };
  for (const auto& c : cases) {
    // Clearing the folder leaves this row's file as the only record, so the list reply can be
    // compared with the single one.
    fs::remove_all(projects);
    write_text(projects / "p1.json", c.content);
    Json one = call("load_project_record", {{"projectId", "p1"}});
    Json all = call("load_all_project_records");
    if (c.error.empty()) {
      EXPECT_EQ(one.dump(), Json::parse(c.content).dump()) << c.name;
      EXPECT_EQ(all, Json::array({one})) << c.name;
      continue;
    }
    // One bad record fails the whole list load as well; it is not silently skipped.
    for (const Json& reply : {one, all}) {
      ASSERT_TRUE(reply.is_object() && reply.contains("error")) << c.name;
      const std::string message = reply["error"].get<std::string>();
      EXPECT_TRUE(message.starts_with(c.error)) << c.name << ": " << message;
    }
  }
  // The same limit for the other record files.
  write_text(user_dir() / "storage" / "media-metadata" / "p1.json", nested_text(100000));
  EXPECT_EQ(call("load_media_metadata", {{"projectId", "p1"}, {"mediaId", "m1"}}), error(too_deep));
  write_text(user_dir() / "storage" / "folders.json", nested_text(513));
  EXPECT_EQ(call("load_folders"), error(too_deep));
}

TEST_F(storage_hostile_files, AFifoInPlaceOfARecordIsRefusedWithoutWaiting) {
  sign_in();
  const fs::path projects = user_dir() / "storage" / "projects";
  fs::create_directories(projects);
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here, so
  // a reader that did not check the file type would hang the test.
  ASSERT_EQ(::mkfifo((projects / "p1.json").c_str(), 0600), 0);
  EXPECT_EQ(call("load_project_record", {{"projectId", "p1"}}), error("Failed to read file: not a regular file"));
  EXPECT_EQ(call("load_all_project_records"), error("Failed to read file: not a regular file"));
}

TEST_F(storage_hostile_files, TheRecordWriterRefusesValuesPastTheLimit) {
  const fs::path target = temp_.path() / "r.json";
  // The writer is called directly because a value this deep would not get past the argument
  // reader. Exactly kJsonMaxDepth levels must still be written.
  ASSERT_TRUE(write_json_atomic(target, nested_value(kJsonMaxDepth)).ok());
  EXPECT_EQ(read_text(target), nested_text(kJsonMaxDepth));
  // One level past the limit pins the boundary; 100000 shows that far deeper values are refused in
  // the same way.
  for (std::size_t depth : {kJsonMaxDepth + 1, std::size_t{100000}}) {
    auto written = write_json_atomic(target, nested_value(depth));
    ASSERT_FALSE(written.ok()) << depth;
    EXPECT_EQ(written.error(), "Failed to serialize JSON: " + json_depth_message());
  }
  EXPECT_EQ(read_text(target), nested_text(kJsonMaxDepth));  // the old content stays
  // Through the command, the argument reader refuses it first.
  sign_in();
  // The arguments object adds a level of its own, so the text sent is kJsonMaxDepth + 2 levels
  // deep.
  Json reply = call_json(dispatcher_, "save_project_record",
                         Json{{"projectId", "p1"}, {"project", nested_value(kJsonMaxDepth + 1)}});
  EXPECT_EQ(reply, error("Failed to parse command arguments as JSON: " + json_depth_message()));
}
