// The command tool's contract, which every end-to-end test relies on.
#include <gtest/gtest.h>

#include "support/invoke_process.hpp"

using namespace tessaline;
using namespace tessaline::testing;

TEST(InvokeTool, OneCommandPrintsOneLineAndExitCode) {
  auto ok = invoke_once("ping", Json::object());
  EXPECT_EQ(ok.exit_code, 0);
  // The raw output is compared, so the quotes of the JSON string and the single closing newline
  // count as well.
  EXPECT_EQ(ok.out, "\"pong\"\n");

  // Command names are case-sensitive. An unknown one ends a single call with code 1, and its error
  // is still printed as one JSON line.
  auto unknown = invoke_once("Ping", Json::object());
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_EQ(unknown.lines(), (std::vector<Json>{Json{{"error", "Command Ping not found"}}}));

  auto platform = invoke_once("get_platform", Json::object());
  EXPECT_EQ(platform.lines(), (std::vector<Json>{Json("linux")}));
}

TEST(InvokeTool, SessionKeepsStateBetweenRequests) {
  // One reply comes back per request, in order, and a refused request ends neither the session nor
  // its zero exit code. The third request leaves out "args". The last name keeps its trailing
  // space, hence the two spaces in its error text.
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

TEST(InvokeTool, ErrorTextsWithInvalidBytesArePrintedReplaced) {
  // The command name comes back in the error text as it was given.
  auto result = run_invoke({"bad\xff\xfe", "{}"});
  EXPECT_EQ(result.exit_code, 1) << result.err;
  // Each invalid byte becomes its own U+FFFD (EF BF BD), so the two bytes FF FE give two
  // replacements.
  EXPECT_EQ(result.lines(), (std::vector<Json>{Json{{"error", "Command bad\xEF\xBF\xBD\xEF\xBF\xBD not found"}}}));

  // Session lines nested past the reading limit are bad lines, not a crash.
  const std::string deep = "{\"cmd\":\"ping\",\"args\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  auto session = run_invoke({"--session"}, deep + "\n{\"cmd\":\"ping\"}\n");
  EXPECT_EQ(session.exit_code, 0) << session.err;
  // The ping after the bad line must still be answered.
  EXPECT_EQ(session.lines(), (std::vector<Json>{Json{{"error", "bad request line"}}, Json("pong")}));
}
