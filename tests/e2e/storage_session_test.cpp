// Storage commands through the command tool: the sign-in gate and the user's
// records within one process.
#include <gtest/gtest.h>

#include "support/invoke_process.hpp"
#include "support/temp_dir.hpp"

using namespace tessaline;
using namespace tessaline::testing;

TEST(storage_session, GatedCommandsWorkOnlyAfterSignIn) {
  TempDir data;
  // Both processes get this environment, so the second finds what the first stored, and the
  // records stay inside the temporary folder.
  const std::map<std::string, std::string> env = {{"XDG_DATA_HOME", data.path().string()}};
  auto result = invoke_session(
      {
          {{"cmd", "load_folders"}},
          {{"cmd", "save_project_record"}, {"args", {{"projectId", "p1"}, {"project", {{"b", 1}, {"a", 2}}}}}},
          {{"cmd", "get_preference"}, {"args", {{"key", "tessaline:panel-sizes"}}}},
          {{"cmd", "set_current_user"}, {"args", {{"userId", "user-1"}}}},
          {{"cmd", "migrate_legacy_storage_to_user"}},
          {{"cmd", "ensure_filesystem_layout"}},
          {{"cmd", "load_folders"}},
          {{"cmd", "save_project_record"}, {"args", {{"projectId", "p1"}, {"project", {{"b", 1}, {"a", 2}}}}}},
          {{"cmd", "load_project_record"}, {"args", {{"projectId", "p1"}}}},
          {{"cmd", "load_all_project_records"}},
          {{"cmd", "clear_current_user"}},
          {{"cmd", "load_project_record"}, {"args", {{"projectId", "p1"}}}},
      },
      env);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const Json no_user = {{"error", "No user is currently authenticated. Please log in."}};
  // Replies match the requests by position. Without a user, loading folders and saving a record
  // are refused, but reading the preference answers null. After sign-in the migration answers
  // false, since this fresh data folder holds nothing old, and the same two storage requests
  // succeed. Clearing the user closes the gate again for a record that was readable two requests
  // earlier.
  std::vector<Json> expected = {
      no_user,
      no_user,
      nullptr,
      nullptr,
      false,
      nullptr,
      Json::array(),
      nullptr,
      Json::parse(R"({"a":2,"b":1})"),
      Json::parse(R"([{"a":2,"b":1}])"),
      nullptr,
      no_user,
  };
  // This must stop the test on a mismatch, because the next check reads reply 8 by index.
  ASSERT_EQ(result.lines(), expected);
  EXPECT_EQ(result.lines()[8].dump(), R"({"a":2,"b":1})");  // members in byte order

  // A later process sees the stored record.
  auto later = invoke_session({{{"cmd", "set_current_user"}, {"args", {{"userId", "user-1"}}}},
                               {{"cmd", "load_project_record"}, {"args", {{"projectId", "p1"}}}}},
                              env);
  // The first session ended signed out, so this one signs in again; that reply is the null before
  // the record.
  EXPECT_EQ(later.lines(), (std::vector<Json>{nullptr, Json::parse(R"({"a":2,"b":1})")}));
}
