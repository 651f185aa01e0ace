// The ten player commands through the dispatcher: check order, the slot's
// life, and the answers of a real player.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

#include "mpv/mpv_player.hpp"
#include "mpv/player_fixture.hpp"
#include "mpv/player_slot.hpp"
#include "support/dispatch_sync.hpp"

using namespace tessaline;
using namespace tessaline::testing;

namespace {

// A refusal by a command has an object under "error"; the host's own argument errors have plain
// text there.
Json refused(const char* code, const std::string& message) {
  return Json{{"error", {{"code", code}, {"message", message}}}};
}

const Json kNotInitialized = refused("not_initialized", "mpv is not initialized");

// The order of the members matters. The extra options are set before any player can exist, and the
// log is built before the app that holds its sink. Destruction runs backwards, so the log outlives
// the app and whatever still reports through it.
class PlayerCommands : public ::testing::Test {
 protected:
  ExtraPlayerOptions extras;
  EventLog log;
  AppHandle app{log.sink()};
  Dispatcher dispatcher{app};
  Json run(const std::string& name, const Json& args = Json::object()) { return call_json(dispatcher, name, args); }
};

}  // namespace

TEST_F(PlayerCommands, ArgumentChecksComeBeforeTheSlotTest) {
  // No player yet: malformed arguments get the plain host message, refused
  // values their own code, and valid ones "not_initialized".
  EXPECT_EQ(run("mpv_seek", {{"time", "1"}}),
            (Json{{"error", "invalid args `time` for command `mpv_seek`: invalid type: string \"1\", expected f64"}}))
      << "the host's plain message";
  // Being a string is what marks the host's message. Neither -1 nor 1.5 fits an unsigned whole
  // number, so the size check is never reached.
  EXPECT_EQ(run("mpv_render_frame", {{"width", -1}, {"height", 10}})["error"].is_string(), true);
  EXPECT_EQ(run("mpv_render_frame", {{"width", 1.5}, {"height", 10}})["error"].is_string(), true);
  EXPECT_EQ(run("mpv_load_file", Json::object())["error"].is_string(), true);

  EXPECT_EQ(run("mpv_seek", {{"time", -1}}),
            refused("invalid_seek_time", "seek time must be finite and between 0 and 86400 seconds"));
  EXPECT_EQ(run("mpv_set_volume", {{"volume", 101}}),
            refused("invalid_volume", "volume must be finite and between 0 and 100"));
  // The height is too large as well, but zero is reported first.
  EXPECT_EQ(run("mpv_render_frame", {{"width", 0}, {"height", 100000}}),
            refused("invalid_render_size", "render width and height must be greater than zero"));
  EXPECT_EQ(run("mpv_load_file", {{"filePath", "   "}}), refused("invalid_file_path", "media file path is required"));

  TempDir dir;
  std::ofstream(dir.path() / "a.mp4") << "x";
  // The values sit on the edges of what is allowed, such as 86400 seconds, volume 0 and 8192 x
  // 2048, so passing the checks is all that brings them to the slot test.
  const std::pair<std::string, Json> valid[] = {
      {"mpv_play", Json::object()},
      {"mpv_pause", Json::object()},
      {"mpv_stop", Json::object()},
      {"mpv_get_time_pos", Json::object()},
      {"mpv_seek", {{"time", 86400}}},
      {"mpv_set_volume", {{"volume", 0}}},
      {"mpv_render_frame", {{"width", 8192}, {"height", 2048}}},
      {"mpv_load_file", {{"filePath", (dir.path() / "a.mp4").string()}}},
  };
  for (const auto& [name, args] : valid) EXPECT_EQ(run(name, args), kNotInitialized) << name;
  // Destroying an empty slot succeeds, and may be repeated.
  EXPECT_EQ(run("mpv_destroy"), Json());
  EXPECT_EQ(run("mpv_destroy"), Json());
}

TEST_F(PlayerCommands, PlayerOperationsAndTheirFailures) {
  ASSERT_EQ(run("mpv_init"), Json());
  // Nothing loaded: the property is unavailable.
  EXPECT_EQ(run("mpv_get_time_pos"),
            refused("backend_error", "get_time_pos: get_property(time-pos) failed: property unavailable"));
  EXPECT_EQ(run("mpv_set_volume", {{"volume", 100}}), Json());
  EXPECT_EQ(run("mpv_play"), Json());
  EXPECT_EQ(run("mpv_pause"), Json());
  // Stopping with nothing loaded is a success, unlike the seek that follows.
  EXPECT_EQ(run("mpv_stop"), Json());
  // A failed operation leaves the player usable.
  Json seek = run("mpv_seek", {{"time", 3}});
  EXPECT_EQ(seek, refused("backend_error", "seek: seek: error running command"));
  EXPECT_EQ(run("mpv_pause"), Json());

  // The largest frame renders: 8 + 8192 x 2048 x 4 bytes.
  Reply big = call(dispatcher, "mpv_render_frame", {{"width", 8192}, {"height", 2048}});
  // Must hold before the body is read, since a refusal would come back as another kind of reply.
  ASSERT_EQ(big.kind(), Reply::Kind::Binary);
  EXPECT_EQ(big.binary_body().size(), 8u + 8192u * 2048u * 4u);

  EXPECT_EQ(run("mpv_destroy"), Json());
  EXPECT_EQ(run("mpv_pause"), kNotInitialized);
  EXPECT_EQ(run("mpv_destroy"), Json());
}

TEST_F(PlayerCommands, RejectedOptionFailsInitAndEmptiesTheSlot) {
  ASSERT_EQ(run("mpv_init"), Json());
  {
    // Replaces the fixture's option list for this scope, so the null audio output has to be named
    // again. The unknown option then makes player creation fail.
    ExtraPlayerOptions rejected(OptionList{{"ao", "null"}, {"no-such-option", "1"}});
    EXPECT_EQ(run("mpv_init"), refused("backend_error", "init: no-such-option: option not found"));
  }
  // The old player went first; the slot stays empty.
  EXPECT_EQ(run("mpv_play"), kNotInitialized);
  ASSERT_EQ(run("mpv_init"), Json());
  EXPECT_EQ(run("mpv_play"), Json());
}

TEST_F(PlayerCommands, RacingInitsLeaveOnePlayer) {
  // Warm up once so libmpv's process-wide threads exist before counting.
  ASSERT_EQ(run("mpv_init"), Json());
  ASSERT_EQ(run("mpv_destroy"), Json());
  ASSERT_TRUE(threads_settle_to(thread_count()));
  const std::size_t baseline = thread_count();

  for (int round = 0; round < 3; ++round) {
    // The launch policy forces a thread of its own. With the default one the call could be put off
    // until get(), and the two inits would run one after the other.
    auto first = std::async(std::launch::async, [&] { return run("mpv_init"); });
    auto second = std::async(std::launch::async, [&] { return run("mpv_init"); });
    // Neither init may fail for having lost the race. From the second round on they also replace
    // the player left by the round before.
    EXPECT_EQ(first.get(), Json());
    EXPECT_EQ(second.get(), Json());
  }
  {
    // The slot is shared with the command threads, so it is read under its mutex.
    std::lock_guard lock(app.state<mpv::MpvState>().mutex);
    EXPECT_NE(app.state<mpv::MpvState>().player, nullptr);
    // The slot must be the only owner; another reference would keep the player alive after the
    // destroy.
    EXPECT_EQ(app.state<mpv::MpvState>().player.use_count(), 1);
  }
  EXPECT_EQ(run("mpv_play"), Json());
  // Destroying the one left returns the process to where it was: no player leaked.
  ASSERT_EQ(run("mpv_destroy"), Json());
  // Threads may take a moment to end, so this waits instead of comparing at once.
  EXPECT_TRUE(threads_settle_to(baseline)) << thread_count() << " threads, " << baseline << " before";
}

TEST_F(PlayerCommands, LoadsARelativePathAgainstTheWorkingFolder) {
  TempDir dir;
  make_split_clip(dir.path(), 1, false);
  // The working folder belongs to the whole process, so it is remembered here and put back before
  // later tests run.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  ASSERT_EQ(run("mpv_init"), Json());
  EXPECT_EQ(run("mpv_load_file", {{"filePath", "split.mp4"}}), Json());
  // Loading goes on after the command has answered. Waiting for the event before the folder
  // changes back makes sure the file was really opened; a negative index would mean a timeout.
  EXPECT_GE(log.wait_for("mpv:file-loaded"), 0);
  std::filesystem::current_path(previous);
  // The same name is now looked up in the old folder, so the path is judged by the working folder
  // at the time of the call.
  EXPECT_EQ(run("mpv_load_file", {{"filePath", "split.mp4"}}), refused("file_not_found", "media file does not exist"));
  EXPECT_EQ(run("mpv_destroy"), Json());
}
