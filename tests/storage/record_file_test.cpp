// Record files: the value model, atomic writes and the reader's outcomes.
#include "storage/record_file.hpp"

#include "lib/file_io.hpp"
#include "storage/record_paths.hpp"
#include "storage_fixture.hpp"

using namespace tessaline;
using namespace tessaline::storage;
using namespace tessaline::testing;

using storage_record_file = StorageTest;

// The leftover uses the name of the target with .tmp added. It must neither block the write nor
// remain beside the result.
TEST_F(storage_record_file, WritesCompactSortedJsonAndLeavesNoTemporaryFile) {
  const fs::path target = temp_.path() / "r.json";
  write_text(temp_.path() / "r.json.tmp", "stale leftover of a failed write");
  Json sent = Json::parse(R"({"b":{"z":[3,{"y":1,"x":2}],"a_b":2,"a-b":1,"a":0},"a":"x y","B":true,"_":null})");
  ASSERT_TRUE(write_json_atomic(target, sent).ok());
  // The order is by byte value: B comes before the underscore, and that before a. In the same way
  // a-b precedes a_b, because the hyphen is the lower byte. Objects inside arrays are sorted too,
  // while the array itself keeps 3 in first place.
  EXPECT_EQ(read_text(target), R"({"B":true,"_":null,"a":"x y","b":{"a":0,"a-b":1,"a_b":2,"z":[3,{"x":2,"y":1}]}})");
  EXPECT_FALSE(fs::exists(temp_.path() / "r.json.tmp"));

  // Writing over an existing file replaces all of it; the longer earlier text leaves no tail
  // behind the two brackets.
  ASSERT_TRUE(write_json_atomic(target, Json::array()).ok());
  EXPECT_EQ(read_text(target), "[]");
}

TEST_F(storage_record_file, NumbersKeepTheirKind) {
  const fs::path target = temp_.path() / "n.json";
  // A number with a point or an exponent stays a floating one, so 1e2 comes back as 100.0 while
  // 100 stays whole. The text -0 is a whole number and loses its sign. The largest unsigned 64-bit
  // value is kept exactly, and one more no longer fits and becomes a floating number.
  Json sent = Json::parse(
      R"([100.0,100,1e2,-0,18446744073709551615,18446744073709551616,0.30000000000000004,-9223372036854775808])");
  ASSERT_TRUE(write_json_atomic(target, sent).ok());
  EXPECT_EQ(read_text(target),
            "[100.0,100,100.0,0,18446744073709551615,1.8446744073709552e+19,0.30000000000000004,-9223372036854775808]");
}

// A file can't be renamed over a folder, so the write gets as far as its last step and fails
// there. The prefix names that step, and what the folder held must still be there afterwards.
TEST_F(storage_record_file, AFolderInPlaceOfTheTargetIsReportedAsTheReplaceStep) {
  const fs::path target = temp_.path() / "r.json";
  fs::create_directories(target / "inside");
  auto result = write_json_atomic(target, Json::object());
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().starts_with("Failed to replace file: ")) << result.error();
  EXPECT_TRUE(fs::is_directory(target / "inside"));
}

TEST_F(storage_record_file, ReaderOutcomes) {
  // The fields tell three outcomes apart: a prefix means failure, a value means success with that
  // value, and neither means success with nothing to load. A stored null is a value and differs
  // from nullopt.
  struct Case {
    std::string name;
    std::string content;
    std::optional<Json> value;  // nullopt with an empty error: no value
    std::string error_prefix;
  };
  // White space counts as blank beyond ASCII as well: the unicode-blank case holds a no-break
  // space and an em space. A byte order mark is not blank and fails to parse. The byte FF can't
  // occur in UTF-8, so that file already fails as a read and not as a parse.
  const std::vector<Case> cases = {
      {"empty", "", std::nullopt, ""},
      {"blank", " \n\t\r\n  ", std::nullopt, ""},
      {"unicode-blank", "\xC2\xA0\xE2\x80\x83\n", std::nullopt, ""},
      {"empty-object", "  {}  ", Json::object(), ""},
      {"null", "null", Json(), ""},
      {"reordered", R"({"b":1,"a":{"d":1,"c":2}})", Json::parse(R"({"a":{"c":2,"d":1},"b":1})"), ""},
      {"duplicate", R"({"a":1,"a":2})", Json::parse(R"({"a":2})"), ""},
      {"unterminated", R"({"a":1)", std::nullopt, "Failed to parse JSON: "},
      {"trailing", R"({"a":1} x)", std::nullopt, "Failed to parse JSON: "},
      {"bom", "\xEF\xBB\xBF{}", std::nullopt, "Failed to parse JSON: "},
      {"not-utf8", "\"\xFF\"", std::nullopt, "Failed to read file: "},
  };
  for (const auto& c : cases) {
    const fs::path file = temp_.path() / (c.name + ".json");
    write_text(file, c.content);
    auto result = read_json_file(file);
    if (!c.error_prefix.empty()) {
      ASSERT_FALSE(result.ok()) << c.name;
      EXPECT_TRUE(result.error().starts_with(c.error_prefix)) << c.name << ": " << result.error();
      // The message must go on after the prefix, so that it also says what went wrong.
      EXPECT_GT(result.error().size(), c.error_prefix.size()) << c.name;
      continue;
    }
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.error();
    // There are two layers here: the result says whether reading worked, and the optional inside
    // it whether there was a value.
    ASSERT_EQ(result->has_value(), c.value.has_value()) << c.name;
    if (c.value) {
      EXPECT_EQ((*result)->dump(), c.value->dump()) << c.name;  // text, so the member order counts
    }
  }
}

TEST_F(storage_record_file, OnlyAMissingFileCountsAsAbsent) {
  auto missing = read_json_file(temp_.path() / "missing.json");
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());

  fs::create_directory(temp_.path() / "folder.json");
  auto folder = read_json_file(temp_.path() / "folder.json");
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "Failed to read file: Is a directory");

  // A file that exists but cannot be queried is an error, not "no value".
  fs::create_symlink("loop.json", temp_.path() / "loop.json");
  auto loop = read_json_file(temp_.path() / "loop.json");
  ASSERT_FALSE(loop.ok());
  EXPECT_EQ(loop.error(), "Failed to read file: Too many levels of symbolic links");
}

TEST_F(storage_record_file, RecordPathsCheckIdsBeforeCreatingFolders) {
  struct Case {
    std::string project;
    std::string job;
    std::string error;
  };
  // With both ids bad the message is about the job, so the job id is checked before the project
  // id. The last case shows that a good project id does not excuse an empty job id.
  for (const auto& c : std::vector<Case>{{"bad.p", "bad.j", "job_id contains unsupported characters"},
                                         {"bad.p", "j1", "project_id contains unsupported characters"},
                                         {"p1", "", "job_id cannot be empty"}}) {
    auto result = word_timing_path("u1", c.project, c.job);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.error);
  }
  // Not even the base folder exists after the three refusals, so no folder is made until both ids
  // have passed.
  EXPECT_FALSE(fs::exists(base()));

  // Hyphens, underscores and digits are allowed in an id and reach the file name unchanged.
  EXPECT_EQ(*word_timing_path("u1", "p1", "j-1_2"), user_dir() / "artifacts" / "p1" / "word-timings" / "j-1_2.json");
  EXPECT_EQ(*project_record_path("u1", "p1"), user_dir() / "storage" / "projects" / "p1.json");
  EXPECT_EQ(*media_metadata_path("u1", "p1"), user_dir() / "storage" / "media-metadata" / "p1.json");
  // Asking for a path is enough to create the folder it lies in, although no file has been
  // written. A caller can write to the path straight away.
  EXPECT_TRUE(fs::is_directory(user_dir() / "storage" / "media-metadata"));
}
