// Several processes (the window, tessaline-invoke, more invocations) change
// one record, one media map and the preferences at the same time while
// another loads them: no read is empty or torn, and no entry is lost.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "storage_fixture.hpp"

using namespace tessaline;
using namespace tessaline::testing;

using storage_multi_process = StorageTest;

namespace {

constexpr int kWriters = 8;
constexpr int kRounds = 15;

pid_t start_writer(int writer) {
  pid_t pid = fork();
  if (pid == 0) {
    std::string index = std::to_string(writer);
    std::string rounds = std::to_string(kRounds);
    execl(STORAGE_SHARED_WRITER, STORAGE_SHARED_WRITER, index.c_str(), rounds.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// A whole record of one writer: its payload is its own letter throughout.
void expect_whole(const Json& record, const std::string& where) {
  ASSERT_TRUE(record.is_object() && record.contains("writer") && record.contains("payload")) << where;
  const int writer = record["writer"].get<int>();
  const std::string payload = record["payload"].get<std::string>();
  EXPECT_EQ(payload, std::string(20000, static_cast<char>('a' + writer))) << where;
}

}  // namespace

TEST_F(storage_multi_process, ConcurrentWritersKeepEveryEntryAndNoReadIsTorn) {
  sign_in();
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(start_writer(w));
    ASSERT_GT(writers.back(), 0);
  }
  const fs::path record_file = user_dir() / "storage" / "projects" / "p1.json";
  const fs::path map_file = user_dir() / "storage" / "media-metadata" / "p1.json";
  const fs::path preferences_file = base() / "preferences.json";
  int reads = 0;
  std::set<int> running(writers.begin(), writers.end());
  std::vector<int> statuses;
  while (!running.empty()) {
    // Through the commands, as the window loads them.
    Json record = call("load_project_record", {{"projectId", "p1"}});
    if (!record.is_null()) expect_whole(record, "loaded record");
    Json maps = call("load_all_media_metadata", {{"projectId", "p1"}});
    ASSERT_TRUE(maps.is_array()) << maps.dump().substr(0, 200);
    for (const Json& entry : maps) expect_whole(entry, "loaded map entry");
    // And the files themselves: once present, never empty or cut short.
    for (const fs::path& file : {record_file, map_file, preferences_file}) {
      if (!fs::exists(file)) continue;
      const std::string text = read_text(file);
      ASSERT_FALSE(text.empty()) << file;
      ASSERT_TRUE(Json::accept(text)) << file << ": " << text.substr(0, 100);
    }
    ++reads;
    for (auto it = running.begin(); it != running.end();) {
      int status = 0;
      if (waitpid(*it, &status, WNOHANG) == *it) {
        statuses.push_back(status);
        it = running.erase(it);
      } else {
        ++it;
      }
    }
    if (::testing::Test::HasFatalFailure()) break;
  }
  for (pid_t pid : running) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  for (int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_GT(reads, 1);

  Json maps = call("load_all_media_metadata", {{"projectId", "p1"}});
  EXPECT_EQ(maps.size(), static_cast<std::size_t>(kWriters * kRounds));
  const Json preferences = Json::parse(read_text(preferences_file));
  for (int w = 0; w < kWriters; ++w) {
    for (int r = 0; r < kRounds; ++r) {
      std::string entry = numbered("w", w);
      entry += '-';
      entry += std::to_string(r);
      EXPECT_EQ(call("load_media_metadata", {{"projectId", "p1"}, {"mediaId", entry}})["round"], Json(r)) << entry;
      EXPECT_EQ(preferences.value(entry, std::string()), std::to_string(r)) << entry;
    }
  }
  expect_whole(call("load_project_record", {{"projectId", "p1"}}), "last record");
  // Every writer finished its renames: no temporary file is left behind.
  EXPECT_EQ(names_in(record_file.parent_path()), std::vector<std::string>{"p1.json"});
}
