// The player through tessaline-invoke, as one session of a separate process.
#include <gtest/gtest.h>

#include "lib/base64.hpp"
#include "mpv/player_fixture.hpp"
#include "support/invoke_process.hpp"

using namespace tessaline;
using namespace tessaline::testing;

namespace {

// Keeps whatever isn't an event, nulls and "awaited" lines included, so the index of an answer
// equals the index of its request.
std::vector<Json> replies(const ProcessResult& result) {
  std::vector<Json> out;
  for (const Json& line : result.lines())
    if (!line.is_object() || !line.contains("event")) out.push_back(line);
  return out;
}

// Leaves out the two events whose number depends on timing, so that the rest can be compared as an
// exact sequence.
std::vector<std::string> event_names(const ProcessResult& result) {
  std::vector<std::string> out;
  for (const Json& line : result.lines())
    if (line.is_object() && line.contains("event")) {
      const std::string name = line["event"];
      if (name != "mpv:render-update" && name != "mpv:time-pos") out.push_back(name);
    }
  return out;
}

}  // namespace

TEST(InvokeSession, InitLoadEventsFrameDestroy) {
  TempDir dir;
  const auto clip = make_split_clip(dir.path(), 2, false);
  // Each render re-arms "mpv:render-update"; the first one comes at start.
  auto result = invoke_session({
      {{"cmd", "mpv_init"}},
      {{"await", "mpv:render-update"}},
      {{"cmd", "mpv_render_frame"}, {"args", {{"width", 16}, {"height", 9}}}},
      {{"cmd", "mpv_pause"}},
      {{"cmd", "mpv_load_file"}, {"args", {{"filePath", clip.string()}}}},
      {{"await", "mpv:playback-restart"}},
      {{"await", "mpv:render-update"}},
      {{"cmd", "mpv_render_frame"}, {"args", {{"width", 64}, {"height", 36}}}},
      {{"cmd", "mpv_seek"}, {"args", {{"time", 1}}}},
      {{"await", "mpv:playback-restart"}},
      {{"cmd", "mpv_stop"}},
      {{"await", "mpv:end-file"}},
      {{"cmd", "mpv_destroy"}},
      {{"cmd", "mpv_pause"}},
  });
  ASSERT_EQ(result.exit_code, 0) << result.err;
  auto answers = replies(result);
  ASSERT_EQ(answers.size(), 14u) << result.out;
  // Null is the answer of a command that succeeded and has nothing to return.
  for (int i : {0, 3, 4, 8, 10, 12}) EXPECT_EQ(answers[i], Json()) << i;
  for (int i : {1, 6}) EXPECT_EQ(answers[i], (Json{{"awaited", "mpv:render-update"}})) << i;
  for (int i : {5, 9}) EXPECT_EQ(answers[i], (Json{{"awaited", "mpv:playback-restart"}})) << i;
  EXPECT_EQ(answers[11], (Json{{"awaited", "mpv:end-file"}}));
  // After the destroy the session goes on, and a player command is refused with a code instead of
  // ending the process.
  EXPECT_EQ(answers[13], (Json{{"error", {{"code", "not_initialized"}, {"message", "mpv is not initialized"}}}}));
  EXPECT_TRUE(answers[2].contains("binary"));

  // Over this text channel a binary reply travels as base64. Request 7 is the render made after
  // the clip had started, so its picture must show the clip.
  Bytes frame = decode_base64_strict(answers[7]["binary"].get<std::string>()).value();
  ASSERT_EQ(frame.size(), 8u + 64 * 36 * 4);
  EXPECT_EQ(u32_at(frame, 0), 64u);
  EXPECT_EQ(u32_at(frame, 4), 36u);
  // The clip is 640 x 360, the same shape as 64 x 36, so it fills the frame without bars. The
  // colours meet at x = 32; columns 10 and 54 lie well inside the red and the blue half.
  EXPECT_TRUE(near(pixel_at(frame, 10, 18), 255, 0, 0));
  EXPECT_TRUE(near(pixel_at(frame, 54, 18), 0, 0, 255));

  // The pause before loading, then the load, the seek and the stop, in libmpv's order.
  const std::vector<std::string> expected = {"mpv:pause-changed",    "mpv:file-loaded",      "mpv:duration",
                                             "mpv:playback-restart", "mpv:playback-restart", "mpv:end-file"};
  auto names = event_names(result);
  // Merges only neighbouring repeats of the pause event. The two playback restarts, one from the
  // load and one from the seek, are also neighbours and must both survive, which is why the
  // comparison tests the name too.
  names.erase(
      std::unique(names.begin(), names.end(),
                  [](const std::string& a, const std::string& b) { return a == b && a == "mpv:pause-changed"; }),
      names.end());
  EXPECT_EQ(names, expected) << result.out;
}

TEST(InvokeSession, InitWithACommaDecimalLocaleInTheEnvironment) {
  TempDir dir;
  const std::string command = "localedef -i de_DE -f UTF-8 '" + (dir.path() / "de_DE.UTF-8").string() + "' 2>/dev/null";
  // Without the locale the process would quietly run with another one and the test would prove
  // nothing, so it is skipped.
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE here";
  auto result = invoke_session(
      {{{"cmd", "mpv_init"}}, {{"cmd", "mpv_seek"}, {"args", {{"time", 0.5}}}}, {{"cmd", "mpv_destroy"}}},
      {{"LOCPATH", dir.path().string()}, {"LC_ALL", "de_DE.UTF-8"}});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  auto answers = replies(result);
  ASSERT_EQ(answers.size(), 3u) << result.out;
  EXPECT_EQ(answers[0], Json());
  // The seek got as far as the player and failed there, so init did leave a working player behind.
  EXPECT_EQ(answers[1]["error"]["message"], "seek: seek: error running command");  // nothing loaded
  EXPECT_EQ(answers[2], Json());
}
