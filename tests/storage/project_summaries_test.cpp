// The library's listing without pictures, and one project's picture.
#include <turbojpeg.h>

#include <set>

#include "lib/base64.hpp"
#include "storage_fixture.hpp"

using namespace tessaline;
using namespace tessaline::testing;

using storage_project_summaries = StorageTest;

// Files are written straight into the folder to get forms that a save would not leave, such as
// blank text, repeated names and a stray .tmp file. Each listed entry is then compared whole, so
// an extra member fails the test as surely as a missing one.
TEST_F(storage_project_summaries, ListsEveryRecordWithoutItsPicture) {
  EXPECT_EQ(call("load_project_summaries"), error("No user is currently authenticated. Please log in."));
  EXPECT_EQ(call("load_project_thumbnail", {{"projectId", "p1"}}),
            error("No user is currently authenticated. Please log in."));
  sign_in();
  EXPECT_EQ(call("load_project_summaries"), Json::array());
  const fs::path folder = user_dir() / "storage" / "projects";
  const Json pictured = Json::parse(R"({"metadata":{"id":"p1","name":"A","thumbnail":"data:image/jpeg;base64,QQ==",
    "duration":4.5,"folderId":null,"createdAt":"c","updatedAt":"u"},"tracks":[{"elements":[]}],"version":9})");
  ASSERT_EQ(call("save_project_record", {{"projectId", "p1"}, {"project", pictured}}), Json());
  // No stored duration: the tracks come along for the timeline end; no picture, an empty one, a non-object.
  write_text(folder / "p2.json", R"({"tracks":[{"elements":[{"startTime":1,"duration":2}]}],"metadata":{"id":"p2"}})");
  write_text(folder / "p3.json", R"({"metadata":{"id":"p3","thumbnail":"","duration":0}})");
  write_text(folder / "p4.json", "7");
  write_text(folder / "p5.json.tmp", R"({"metadata":{"id":"tmp"}})");
  write_text(folder / "p6.json", " \n");
  // Written by hand: members out of order and a repeated name, whose last value holds as in the whole record.
  write_text(folder / "p8.json", R"({"metadata":{"name":"old","id":"p8","thumbnail":"data:x","name":"new",
    "duration":2},"metadata_extra":1})");

  Json listed = call("load_project_summaries");
  ASSERT_TRUE(listed.is_array()) << listed;
  std::map<std::string, Json> by_id;
  // The entries are keyed by id because their order is not fixed. The record that is just the
  // number 7 has no metadata and lands under "none".
  for (const Json& entry : listed) by_id[entry.value("metadata", Json::object()).value("id", "none")] = entry;
  // Seven files were written and five are listed: the .tmp file is not a record, and the blank
  // p6.json holds no value.
  ASSERT_EQ(by_id.size(), 5u) << listed;
  // The picture gives way to the flag hasThumbnail. Since a duration of 4.5 is stored, tracks is
  // left out, and so is version; folderId stays although it is null.
  EXPECT_EQ(by_id["p1"], Json::parse(R"({"hasThumbnail":true,"metadata":{"createdAt":"c","duration":4.5,
    "folderId":null,"id":"p1","name":"A","updatedAt":"u"}})"));
  EXPECT_EQ(by_id["p2"], Json::parse(R"({"hasThumbnail":false,"metadata":{"id":"p2"},
    "tracks":[{"elements":[{"duration":2,"startTime":1}]}]})"));
  // An empty thumbnail counts as no picture and is taken out of the metadata as well, while a
  // duration of 0 is kept as stored.
  EXPECT_EQ(by_id["p3"], Json::parse(R"({"hasThumbnail":false,"metadata":{"duration":0,"id":"p3"}})"));
  EXPECT_EQ(by_id["none"], Json::parse(R"({"hasThumbnail":false})"));
  // The later name wins although id and thumbnail stand between the two, so a reader can't stop at
  // the first match. The member metadata_extra must not be taken for metadata, whose name it
  // begins with.
  EXPECT_EQ(by_id["p8"], Json::parse(R"({"hasThumbnail":true,"metadata":{"duration":2,"id":"p8","name":"new"}})"));

  // Only p1 has a picture to give. No thumbnail, an empty one, a record that is not an object and
  // a missing file all come back as null, so a caller needs one check for all four.
  EXPECT_EQ(call("load_project_thumbnail", {{"projectId", "p1"}}), Json("data:image/jpeg;base64,QQ=="));
  EXPECT_EQ(call("load_project_thumbnail", {{"projectId", "p2"}}), Json());
  EXPECT_EQ(call("load_project_thumbnail", {{"projectId", "p3"}}), Json());
  EXPECT_EQ(call("load_project_thumbnail", {{"projectId", "p4"}}), Json());
  EXPECT_EQ(call("load_project_thumbnail", {{"projectId", "missing"}}), Json());
  EXPECT_EQ(call("load_project_thumbnail", {{"projectId", "a.b"}}),
            error("project_id contains unsupported characters"));

  // A record nested past the fast parser's depth is read through the document tree.
  std::string deep = R"({"metadata":{"id":"p7","thumbnail":"data:x","duration":1},"settings":)";
  // The hundred nested arrays sit in settings, which no summary needs, yet the metadata before
  // them must still be found and the record must not be dropped or fail the listing.
  for (int i = 0; i < 100; ++i) deep += "[";
  for (int i = 0; i < 100; ++i) deep += "]";
  write_text(folder / "p7.json", deep + "}");
  listed = call("load_project_summaries");
  ASSERT_TRUE(listed.is_array()) << listed;
  // These are the five entries from before and p7.
  EXPECT_EQ(listed.size(), 6u);
  EXPECT_EQ(call("load_project_thumbnail", {{"projectId", "p7"}}), Json("data:x"));

  // One unparsable record fails the listing, as it fails the full one.
  write_text(folder / "broken.json", "{");
  Json failed = call("load_project_summaries");
  ASSERT_TRUE(failed.contains("error"));
  EXPECT_TRUE(failed["error"].get<std::string>().starts_with("Failed to parse JSON: ")) << failed;
}

// Each record carries its own number as its duration, so an entry put together from two different
// records would show. The listing has to give the same outcome as for a handful of files, in
// success and in failure.
TEST_F(storage_project_summaries, ALargeLibraryIsListedWholeAndFailsWhole) {
  sign_in();
  // Enough records for the listing to share them among threads.
  const fs::path folder = user_dir() / "storage" / "projects";
  ASSERT_EQ(call("load_project_summaries"), Json::array());
  std::set<std::string> stored;
  for (int i = 0; i < 300; ++i) {
    std::string id = "p";
    id += std::to_string(i);
    std::string text = R"({"metadata":{"thumbnail":"data:x","id":")";
    text += id;
    text += R"(","duration":)";
    text += std::to_string(i);
    text += "}}";
    write_text(folder / (id + ".json"), text);
    stored.insert(id);
  }
  Json listed = call("load_project_summaries");
  ASSERT_TRUE(listed.is_array()) << listed.dump().substr(0, 200);
  // A multiset keeps repeats, so a record listed twice makes the comparison below fail. A plain
  // set would hide it.
  std::multiset<std::string> ids;
  for (const Json& entry : listed) {
    ids.insert(entry["metadata"]["id"].get<std::string>());
    EXPECT_EQ(entry["hasThumbnail"], true);
    // The number is read back from the id: p17 gives 17 once the letter is cut off, and its
    // duration must be 17.
    EXPECT_EQ(entry["metadata"]["duration"], std::stoi(entry["metadata"]["id"].get<std::string>().substr(1)));
  }
  EXPECT_EQ(ids, std::multiset<std::string>(stored.begin(), stored.end()));

  // A single bad file among 301 must fail the whole reply, wherever in the folder order it turns
  // up. The error may not be lost among the 300 good records.
  write_text(folder / "p150x.json", "{");
  Json failed = call("load_project_summaries");
  ASSERT_TRUE(failed.contains("error")) << failed.dump().substr(0, 200);
  EXPECT_TRUE(failed["error"].get<std::string>().starts_with("Failed to parse JSON: ")) << failed;
}

namespace {

// Makes a plain grey picture of the given size as a data URL. Each pixel takes three bytes, so
// 1280 by 720 needs 2764800 of them.
std::string jpeg_data_url(int width, int height) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3, 128);
  tjhandle encoder = tjInitCompress();
  // A null pointer with size 0 lets tjCompress2 allocate the output itself, which is why tjFree
  // must release it. The bytes are copied into the URL text before that.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // The 0 after the width is the row pitch and means that rows follow each other without padding,
  // as they do in the vector.
  tjCompress2(encoder, pixels.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0);
  std::string url = "data:image/jpeg;base64," + base64_encode(Bytes(jpeg, jpeg + size));
  tjFree(jpeg);
  tjDestroy(encoder);
  return url;
}

// Expects a URL that begins with the JPEG prefix and holds valid base64, as it cuts the prefix off
// by length. Only the header is read for the size; no pixels are decoded.
std::pair<int, int> jpeg_size(const std::string& url) {
  auto bytes = decode_base64_strict(std::string_view(url).substr(std::string_view("data:image/jpeg;base64,").size()));
  tjhandle decoder = tjInitDecompress();
  int w = 0, h = 0, sub = 0, space = 0;
  tjDecompressHeader3(decoder, bytes->data(), bytes->size(), &w, &h, &sub, &space);
  tjDestroy(decoder);
  return {w, h};
}

}  // namespace

TEST_F(storage_project_summaries, APictureIsMadeNoSmallerThanItsCard) {
  sign_in();
  const std::string full = jpeg_data_url(1280, 720);
  // An ASSERT inside the lambda leaves only the lambda and not the test, and it needs a lambda
  // that returns nothing.
  const auto save = [&](const std::string& id, const std::string& picture) {
    Json record = {{"metadata", {{"id", id}, {"thumbnail", picture}, {"duration", 1}}}};
    ASSERT_EQ(call("save_project_record", {{"projectId", id}, {"project", record}}), Json());
  };
  save("p1", full);
  // The text QQ== decodes to a single byte, so neither picture can be decoded. The two differ in
  // the type they claim: p2 says PNG, while p3 says JPEG and fails only when it is read.
  save("p2", "data:image/png;base64,QQ==");
  save("p3", "data:image/jpeg;base64,QQ==");

  // The decoder scales by eighths (1280: 640, 480, 320, 160): the smallest still as wide as asked.
  const std::vector<std::pair<int, std::pair<int, int>>> cases = {
      {440, {480, 270}}, {320, {320, 180}}, {300, {320, 180}}, {1, {160, 90}}};
  for (const auto& [width, size] : cases) {
    Json small = call("load_project_thumbnail", {{"projectId", "p1"}, {"width", width}});
    ASSERT_TRUE(small.is_string()) << small;
    EXPECT_EQ(jpeg_size(small.get<std::string>()), size) << width;
  }
  // No width, one wider than the picture, a picture that is not a JPEG or does not decode: as stored.
  EXPECT_EQ(call("load_project_thumbnail", {{"projectId", "p1"}}), Json(full));
  // A picture is never enlarged: 2000 is more than 1280, and the reply is the stored text itself,
  // not a fresh encoding of it.
  EXPECT_EQ(call("load_project_thumbnail", {{"projectId", "p1"}, {"width", 2000}}), Json(full));
  EXPECT_EQ(call("load_project_thumbnail", {{"projectId", "p2"}, {"width", 100}}), Json("data:image/png;base64,QQ=="));
  EXPECT_EQ(call("load_project_thumbnail", {{"projectId", "p3"}, {"width", 100}}), Json("data:image/jpeg;base64,QQ=="));
  // A negative width is refused, not treated as if no width had been given. Only the presence of
  // an error is checked, not its wording.
  EXPECT_TRUE(call("load_project_thumbnail", {{"projectId", "p1"}, {"width", -1}}).contains("error"));
}
