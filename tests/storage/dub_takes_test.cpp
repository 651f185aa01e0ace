// Dub take files written from Base64 text.
#include "storage_fixture.hpp"

using namespace tessaline;
using namespace tessaline::testing;

using storage_dub_takes = StorageTest;

namespace {

// Saves dub takes through save_dubbing_audio and checks the decoded bytes on disk, the replied
// path and the order in which bad arguments are refused. take() builds the command's arguments, so
// a test varies only ids and audio text. Each test signs in first, because the takes land under
// the signed-in user's directory.
Json take(const std::string& project, const std::string& media, const std::string& clause, const std::string& audio) {
  return {{"projectId", project}, {"mediaId", media}, {"clauseGroupId", clause}, {"audioBase64", audio}};
}

}  // namespace

TEST_F(storage_dub_takes, StoresTheDecodedBytesAndRepliesTheirPath) {
  sign_in();
  const fs::path folder = user_dir() / "artifacts" / "p1" / "dubbing" / "m1";
  Json first = call("save_dubbing_audio", take("p1", "m1", "c1", "QUJD"));
  ASSERT_TRUE(first.is_string()) << first;
  EXPECT_EQ(first, (folder / "c1.mp3").string());
  EXPECT_EQ(read_text(folder / "c1.mp3"), "ABC");

  // QQ== decodes to the single byte A, so a save that only overwrote the front of the old ABC
  // would show. The listing proves that no temporary file stays beside the take.
  EXPECT_EQ(call("save_dubbing_audio", take("p1", "m1", "c1", "QQ==")), first);
  EXPECT_EQ(read_text(folder / "c1.mp3"), "A");
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"c1.mp3"});

  // Empty text is valid Base64 for zero bytes, so it gives an empty file and not an error.
  Json empty = call("save_dubbing_audio", take("p1", "m1", "c2", ""));
  EXPECT_EQ(empty, (folder / "c2.mp3").string());
  EXPECT_EQ(fs::file_size(folder / "c2.mp3"), 0u);
}

TEST_F(storage_dub_takes, ChecksRunEncodingFirstThenClauseMediaProject) {
  sign_in();
  struct Case {
    Json args;
    std::string error;
  };
  // The first rows start with every argument bad and mend them in turn, so each error shows which
  // check comes next.
  const std::vector<Case> cases = {
      {take("p 1", "m 1", "c 1", "QQ"), "Invalid dub audio encoding: Invalid padding"},
      {take("p 1", "m 1", "c 1", "QUJD\nQQ=="), "Invalid dub audio encoding: Invalid symbol 10, offset 4."},
      {take("p 1", "m 1", "c 1", "QQ=="), "clause_group_id contains unsupported characters"},
      {take("p 1", "m 1", "c1", "QQ=="), "media_id contains unsupported characters"},
      {take("p 1", "m1", "c1", "QQ=="), "project_id contains unsupported characters"},
      {take("p1", "m1", "", "QQ=="), "clause_group_id cannot be empty"},
      {take("p1", "..", "c1", "QQ=="), "media_id contains unsupported characters"},
  };
  for (const auto& c : cases) EXPECT_EQ(call("save_dubbing_audio", c.args), error(c.error)) << c.args;
  EXPECT_FALSE(fs::exists(user_dir()));
}

TEST_F(storage_dub_takes, AFolderInPlaceOfTheTakeFailsTheFinalStep) {
  sign_in();
  // A file cannot be renamed over a directory, so the save gets as far as its last step and fails
  // there.
  fs::create_directories(user_dir() / "artifacts" / "p1" / "dubbing" / "m1" / "c1.mp3" / "x");
  Json result = call("save_dubbing_audio", take("p1", "m1", "c1", "QQ=="));
  ASSERT_TRUE(result.contains("error"));
  EXPECT_TRUE(result["error"].get<std::string>().starts_with("Failed to finalize dub audio: ")) << result;
  // The writer's own temporary file goes with the failure.
  EXPECT_EQ(names_in(user_dir() / "artifacts" / "p1" / "dubbing" / "m1"), std::vector<std::string>{"c1.mp3"});
}
