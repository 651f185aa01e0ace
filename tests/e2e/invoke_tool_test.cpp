// The command tool's contract, which every end-to-end test relies on.
#include <gtest/gtest.h>

#include "support/invoke_process.hpp"

using namespace tessaline;
using namespace tessaline::testing;

TEST(InvokeTool, OneCommandPrintsOneLineAndExitCode) {
  auto ok = invoke_once("ping", Json::object());
  EXPECT_EQ(ok.exit_code, 0);
  EXPECT_EQ(ok.out, "\"pong\"\n");

  auto unknown = invoke_once("Ping", Json::object());
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_EQ(unknown.lines(), (std::vector<Json>{Json{{"error", "Command Ping not found"}}}));

  auto platform = invoke_once("get_platform", Json::object());
  EXPECT_EQ(platform.lines(), (std::vector<Json>{Json("linux")}));
}

TEST(InvokeTool, SessionKeepsStateBetweenRequests) {
  auto result = invoke_session({
      {{"cmd", "set_current_user"}, {"args", {{"userId", "user-1"}}}},
      {{"cmd", "set_current_user"}, {"args", {{"userId", "bad id"}}}},
      {{"cmd", "ping"}},
      {{"cmd", "clear_current_user"}, {"args", Json::object()}},
      {{"cmd", "ping "}, {"args", Json::object()}},
  });
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::vector<Json> expected = {
      nullptr,
      {{"error", "user_id contains unsupported characters"}},
      "pong",
      nullptr,
      {{"error", "Command ping  not found"}},
  };
  EXPECT_EQ(result.lines(), expected);
}
