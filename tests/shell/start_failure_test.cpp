// A start that cannot open its window ends with status 101 and one message.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

TEST(StartFailure, NoDisplayEndsWithStatus101) {
  // `env -u` clears both display variables for the child alone, so the start fails even when the
  // tests run on a desktop; `2>&1` sends the message into the pipe.
  const std::string command =
      std::string("env -u DISPLAY -u WAYLAND_DISPLAY NO_AT_BRIDGE=1 ASAN_OPTIONS=detect_leaks=0 '") +
      TESSALINE_PROGRAM + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  // The pipe is read to its end before pclose reaps the shell, which passes on the program's exit
  // code.
  int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_NE(output.find("error while running the application: cannot open the display"), std::string::npos) << output;
}

}  // namespace
