// The folder list and the word-timing cache.
#include "storage_fixture.hpp"

using namespace tessaline;
using namespace tessaline::testing;

using storage_folders = StorageTest;
using storage_word_timings = StorageTest;

// Exercises two stores that keep whatever JSON they are given: one folder list per user, and one
// word-timing artifact per project and job. Both read a missing or blank file as their default, an
// empty list or null, and report a file that does not parse. A save replaces the whole file
// without needing the old content, which is how a broken file gets repaired. The tests go through
// commands for behavior and read or plant the files directly to pin the on-disk form.
TEST_F(storage_folders, DefaultIsAnEmptyListAndNoFileIsCreated) {
  sign_in();
  EXPECT_EQ(call("load_folders"), Json::array());
  EXPECT_TRUE(fs::is_directory(user_dir() / "storage"));
  EXPECT_FALSE(fs::exists(user_dir() / "storage" / "folders.json"));
  // A file of nothing but whitespace counts as no list at all, not as a parse error.
  write_text(user_dir() / "storage" / "folders.json", " \r\n  ");
  EXPECT_EQ(call("load_folders"), Json::array());
}

TEST_F(storage_folders, WhateverIsSavedComesBack) {
  sign_in();
  Json list = Json::parse(
      R"([{"updatedAt":"2024-05-02T10:00:00.000Z","name":"B","id":"f2","createdAt":"2024-05-01T10:00:00.000Z"},{"name":"A","id":"f1","createdAt":"x","updatedAt":"y"}])");
  struct Case {
    Json saved;
    std::string on_disk;
  };
  // Object keys are written in sorted order while the array keeps the caller's order, so f2 stays
  // ahead of f1. The null and object rows show that the command does not insist on a list.
  const std::vector<Case> cases = {
      {Json::array(), "[]"},
      {list,
       R"([{"createdAt":"2024-05-01T10:00:00.000Z","id":"f2","name":"B","updatedAt":"2024-05-02T10:00:00.000Z"},{"createdAt":"x","id":"f1","name":"A","updatedAt":"y"}])"},
      {nullptr, "null"},
      {{{"k", 1}}, R"({"k":1})"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(call("save_folders", {{"folders", c.saved}}), Json());
    EXPECT_EQ(read_text(user_dir() / "storage" / "folders.json"), c.on_disk);
    // Comparing the dumped text, not the value, also pins the key order of the reply.
    EXPECT_EQ(call("load_folders").dump(), c.on_disk);
  }
}

TEST_F(storage_folders, AnUnparsableFileFailsLoadsUntilASaveReplacesIt) {
  sign_in();
  write_text(user_dir() / "storage" / "folders.json", "not json");
  Json failed = call("load_folders");
  ASSERT_TRUE(failed.contains("error"));
  EXPECT_TRUE(failed["error"].get<std::string>().starts_with("Failed to parse JSON: ")) << failed;
  // The save must not parse the old file first, or a corrupt list could never be replaced.
  ASSERT_EQ(call("save_folders", {{"folders", Json::array({"f"})}}), Json());
  EXPECT_EQ(call("load_folders"), Json::array({"f"}));
}

TEST_F(storage_word_timings, ArtifactsAreCachedPerProjectAndJob) {
  sign_in();
  // A load that finds nothing replies null, yet it already creates the word-timings folder; only
  // the file is left out.
  EXPECT_EQ(call("load_word_timing_artifact", {{"projectId", "p1"}, {"jobId", "j1"}}), Json());
  EXPECT_TRUE(fs::is_directory(user_dir() / "artifacts" / "p1" / "word-timings"));
  EXPECT_TRUE(fs::is_empty(user_dir() / "artifacts" / "p1" / "word-timings"));

  Json artifact = Json::parse(R"({"tokens":[{"token":"b","start":0.5},{"token":"a","start":0.25}],"jobId":"j1"})");
  ASSERT_EQ(call("save_word_timing_artifact", {{"projectId", "p1"}, {"jobId", "j1"}, {"artifact", artifact}}), Json());
  // The same job id under a second project must go to another file; if the job alone chose the
  // path, this save would overwrite the artifact of p1.
  ASSERT_EQ(call("save_word_timing_artifact", {{"projectId", "p2"}, {"jobId", "j1"}, {"artifact", "p2's"}}), Json());
  // Keys are sorted at both levels, but the tokens keep their order: b at 0.5 stays before a at
  // 0.25, because the store does not sort by time.
  const std::string expected = R"({"jobId":"j1","tokens":[{"start":0.5,"token":"b"},{"start":0.25,"token":"a"}]})";
  EXPECT_EQ(read_text(user_dir() / "artifacts" / "p1" / "word-timings" / "j1.json"), expected);
  EXPECT_EQ(call("load_word_timing_artifact", {{"projectId", "p1"}, {"jobId", "j1"}}).dump(), expected);
  EXPECT_EQ(call("load_word_timing_artifact", {{"projectId", "p2"}, {"jobId", "j1"}}), Json("p2's"));
  EXPECT_EQ(call("load_word_timing_artifact", {{"projectId", "p1"}, {"jobId", "j2"}}), Json());

  // A stored null reads back exactly like a missing artifact, so callers cannot tell the two
  // apart.
  ASSERT_EQ(call("save_word_timing_artifact", {{"projectId", "p1"}, {"jobId", "j1"}, {"artifact", nullptr}}), Json());
  EXPECT_EQ(call("load_word_timing_artifact", {{"projectId", "p1"}, {"jobId", "j1"}}), Json());
}

TEST_F(storage_word_timings, IdChecksComeJobFirstAndCreateNothing) {
  sign_in();
  struct Case {
    std::string project;
    std::string job;
    std::string error;
  };
  // The second row has both ids bad and still names job_id, which fixes the order of the checks;
  // the third mends the job so that the project's error comes through.
  for (const auto& c : std::vector<Case>{{"p1", "j.1", "job_id contains unsupported characters"},
                                         {"p 1", "j.1", "job_id contains unsupported characters"},
                                         {"p 1", "j1", "project_id contains unsupported characters"},
                                         {"p1", "", "job_id cannot be empty"}}) {
    EXPECT_EQ(call("save_word_timing_artifact", {{"projectId", c.project}, {"jobId", c.job}, {"artifact", 1}}),
              error(c.error));
    EXPECT_EQ(call("load_word_timing_artifact", {{"projectId", c.project}, {"jobId", c.job}}), error(c.error));
  }
  // Even the user's folder must be absent, so both ids are checked before any directory is
  // created.
  EXPECT_FALSE(fs::exists(user_dir()));
  // A job id in UUID form has to pass, so hyphens must stay among the accepted characters.
  EXPECT_EQ(call("save_word_timing_artifact",
                 {{"projectId", "p1"}, {"jobId", "6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b"}, {"artifact", 1}}),
            Json());
}

TEST_F(storage_word_timings, ABrokenFileFailsLoadsAndASaveRepairsIt) {
  sign_in();
  const fs::path file = user_dir() / "artifacts" / "p1" / "word-timings" / "j1.json";
  // Blank content is a cache miss and replies null, whereas the cut-off object written next is an
  // error.
  write_text(file, "\n  \n");
  EXPECT_EQ(call("load_word_timing_artifact", {{"projectId", "p1"}, {"jobId", "j1"}}), Json());
  write_text(file, "{\"tokens\":[");
  Json failed = call("load_word_timing_artifact", {{"projectId", "p1"}, {"jobId", "j1"}});
  ASSERT_TRUE(failed.contains("error"));
  EXPECT_TRUE(failed["error"].get<std::string>().starts_with("Failed to parse JSON: ")) << failed;
  ASSERT_EQ(call("save_word_timing_artifact", {{"projectId", "p1"}, {"jobId", "j1"}, {"artifact", {1, 2}}}), Json());
  EXPECT_EQ(call("load_word_timing_artifact", {{"projectId", "p1"}, {"jobId", "j1"}}), Json({1, 2}));
}
