// A real libmpv player on clips made at test time: frames, events, teardown.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "mpv/mpv_player.hpp"
#include "mpv/player_fixture.hpp"
#include "support/dispatch_sync.hpp"

using namespace tessaline;
using namespace tessaline::testing;
using namespace std::chrono_literals;

namespace {

// Each test gets its own dispatcher, temporary folder and event log. Member order matters: extras
// comes first, so its options are in place before the dispatcher exists, and log comes before app
// and dispatcher, so it is still alive when they are destroyed in reverse order.
class Player : public ::testing::Test {
 protected:
  ExtraPlayerOptions extras;
  TempDir dir;
  EventLog log;
  AppHandle app{log.sink()};
  Dispatcher dispatcher{app};

  Json run(const std::string& name, const Json& args = Json::object()) { return call_json(dispatcher, name, args); }

  // Returns a rendered frame as an 8-byte header, width then height, followed by four bytes per
  // pixel in RGBA order. An error reply is recorded with EXPECT, because ASSERT cannot be used in
  // a function that returns a value, and the caller then gets an empty buffer.
  Bytes frame(std::uint32_t width, std::uint32_t height) {
    Reply reply = call(dispatcher, "mpv_render_frame", {{"width", width}, {"height", height}});
    EXPECT_EQ(reply.kind(), Reply::Kind::Binary) << reply.error_text();
    return reply.kind() == Reply::Kind::Binary ? reply.take_binary_body() : Bytes{};
  }

  // Loads a clip paused and waits for its first frame to be announced.
  void load_paused(const std::filesystem::path& clip) {
    ASSERT_EQ(run("mpv_init"), Json());
    // Pausing before the load keeps playback on the first frame, so pixels and positions stay put
    // while a test looks at them.
    ASSERT_EQ(run("mpv_pause"), Json());
    // Taken before the load, so an event that arrives before the wait begins is still found.
    const std::size_t from = log.size();
    ASSERT_EQ(run("mpv_load_file", {{"filePath", clip.string()}}), Json());
    ASSERT_GE(log.wait_for("mpv:playback-restart", from), 0);
  }

  // Leaves out render updates and time positions, whose number depends on timing, so that tests
  // can compare the order of the remaining events.
  std::vector<std::string> names_from(std::size_t from) const {
    std::vector<std::string> names;
    auto events = log.events();
    for (std::size_t i = from; i < events.size(); ++i)
      if (events[i].name != "mpv:render-update" && events[i].name != "mpv:time-pos") names.push_back(events[i].name);
    return names;
  }
};

}  // namespace

TEST_F(Player, BlackOpaqueFrameBeforeAnyLoad) {
  ASSERT_EQ(run("mpv_init"), Json());
  // The odd 17x3 size would reveal padded rows: its buffer must be exactly 8 + 17 * 3 * 4 = 212
  // bytes.
  for (auto [width, height] : {std::pair{1u, 1u}, {17u, 3u}, {64u, 36u}}) {
    Bytes bytes = frame(width, height);
    ASSERT_EQ(bytes.size(), 8u + width * height * 4);
    EXPECT_EQ(u32_at(bytes, 0), width);
    EXPECT_EQ(u32_at(bytes, 4), height);
    for (std::size_t i = 8; i < bytes.size(); i += 4)
      ASSERT_EQ((Bytes(bytes.begin() + i, bytes.begin() + i + 4)), (Bytes{0, 0, 0, 255})) << i;
  }
}

TEST_F(Player, FrameShowsTheClipAndIsLetterboxed) {
  load_paused(make_split_clip(dir.path(), 2, false));
  // Searches from the start of the log, since the update may already have arrived during the load.
  ASSERT_GE(log.wait_for("mpv:render-update"), 0);
  Bytes bytes = frame(640, 360);
  ASSERT_EQ(bytes.size(), 8u + 640 * 360 * 4);
  EXPECT_EQ(u32_at(bytes, 0), 640u);
  EXPECT_EQ(u32_at(bytes, 4), 360u);
  // Rows near the top, middle and bottom show that the picture fills the target. Columns 100 and
  // 540 lie well away from the seam at 320, where video compression can mix the two colours.
  for (std::uint32_t y : {10u, 180u, 350u}) {
    EXPECT_TRUE(near(pixel_at(bytes, 100, y), 255, 0, 0)) << "left red at row " << y;
    EXPECT_TRUE(near(pixel_at(bytes, 540, y), 0, 0, 255)) << "right blue at row " << y;
  }
  // A square target: libmpv fits the 16:9 picture and leaves black bars.
  Bytes square = frame(320, 320);
  // At 320 wide a 16:9 picture is 180 high, which leaves 70 black rows above and below it. Row 5
  // is in the upper bar and row 160 is inside the picture. The bar gets a tolerance of 2 instead
  // of the default 40.
  EXPECT_TRUE(near(pixel_at(square, 160, 5), 0, 0, 0, 2));
  EXPECT_TRUE(near(pixel_at(square, 50, 160), 255, 0, 0));
  EXPECT_TRUE(near(pixel_at(square, 270, 160), 0, 0, 255));
}

TEST_F(Player, EventsOfLoadSeekAndStop) {
  const auto clip = make_split_clip(dir.path(), 3, true);
  ASSERT_EQ(run("mpv_init"), Json());
  const std::size_t from = log.size();
  ASSERT_EQ(run("mpv_pause"), Json());
  ASSERT_EQ(run("mpv_load_file", {{"filePath", clip.string()}}), Json());
  ASSERT_GE(log.wait_for("mpv:playback-restart", from), 0);
  auto loaded = names_from(from);
  EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "mpv:file-loaded"), 1);
  // Both differences are indexes into the filtered names. The count above has shown that
  // file-loaded is present, so its index is a real one and not the end of the list.
  EXPECT_LT(std::find(loaded.begin(), loaded.end(), "mpv:file-loaded") - loaded.begin(),
            std::find(loaded.begin(), loaded.end(), "mpv:playback-restart") - loaded.begin());
  ASSERT_GE(log.wait_for("mpv:duration", from), 0);
  for (const auto& e : log.events())
    if (e.name == "mpv:duration") {
      EXPECT_NEAR(e.payload.get<double>(), 3.0, 0.1);
    }
  // Only the last report counts, because an earlier one may carry the state from before the pause
  // command.
  Json last_pause;
  for (const auto& e : log.events())
    if (e.name == "mpv:pause-changed") last_pause = e.payload;
  EXPECT_EQ(last_pause, true);

  // A fresh mark is needed here: the load has already logged a playback-restart, which would
  // otherwise satisfy the wait at once.
  const std::size_t before_seek = log.size();
  ASSERT_EQ(run("mpv_seek", {{"time", 1.5}}), Json());
  ASSERT_GE(log.wait_for("mpv:playback-restart", before_seek), 0);
  const int position = log.wait_for("mpv:time-pos", before_seek);
  ASSERT_GE(position, 0);
  // The player is still paused, so the position can only have moved through the seek. The event
  // and the command below must both give the target.
  EXPECT_NEAR(log.events()[position].payload.get<double>(), 1.5, 0.1);
  auto time = run("mpv_get_time_pos");
  ASSERT_TRUE(time.is_number()) << time;
  EXPECT_NEAR(time.get<double>(), 1.5, 0.1);

  const std::size_t before_stop = log.size();
  ASSERT_EQ(run("mpv_stop"), Json());
  // The payload tells why playback ended, so a stop on request can be told from other endings.
  const int ended = log.wait_for("mpv:end-file", before_stop);
  ASSERT_GE(ended, 0);
  EXPECT_EQ(log.events()[ended].payload, "stop");
  std::this_thread::sleep_for(300ms);  // let the properties report themselves unavailable
  // Unavailable properties are not forwarded: every position and duration is a number.
  for (const auto& e : log.events())
    if (e.name == "mpv:time-pos" || e.name == "mpv:duration") {
      EXPECT_TRUE(e.payload.is_number()) << e.name;
    }
  // With no file loaded there is no position, and the command answers an error object instead of
  // null or a stale number.
  EXPECT_EQ(run("mpv_get_time_pos")["error"]["code"], "backend_error");
}

TEST_F(Player, EndOfFileUnderKeepOpenPausesWithoutEndFile) {
  load_paused(make_split_clip(dir.path(), 1, true));
  // Taken after the load, so that the pause made by load_paused is not mistaken for the one at the
  // end of the clip.
  const std::size_t from = log.size();
  ASSERT_EQ(run("mpv_play"), Json());
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  bool paused_at_end = false;
  while (!paused_at_end && std::chrono::steady_clock::now() < deadline) {
    auto events = log.events();
    // Each round rescans a new snapshot. The change to false caused by mpv_play is passed over,
    // since only a payload of true counts.
    for (std::size_t i = from; i < events.size(); ++i)
      paused_at_end |= events[i].name == "mpv:pause-changed" && events[i].payload == true;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(paused_at_end);
  // Gives a late end-file event time to arrive; without the delay the check for its absence could
  // pass too early.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(log.count("mpv:end-file"), 0u);
  auto time = run("mpv_get_time_pos");
  ASSERT_TRUE(time.is_number()) << time;
  // The last frame of a one-second clip at 30 fps starts at about 0.97, so a position above 0.8
  // means the player stayed at the end and did not rewind or unload.
  EXPECT_GT(time.get<double>(), 0.8);
}

TEST_F(Player, ManyUpdatesWithoutARenderGiveOneEvent) {
  load_paused(make_split_clip(dir.path(), 8, false));
  // The update announced by the load has to be in the log before the mark below is taken, or it
  // would be counted as one of the updates under test.
  ASSERT_GE(log.wait_for("mpv:render-update"), 0);
  // Long enough that playback is still producing frames when the test renders again.
  // Counted from before the render that re-arms the event: an update that
  // libmpv signals while that frame renders already emits.
  const std::size_t from = log.size();
  (void)frame(32, 18);
  ASSERT_EQ(run("mpv_play"), Json());
  // Half a second of playback at 30 fps signals some fifteen frames; none is rendered.
  const int played = log.wait_until(
      [](const RecordedEvent& e) {
        // Waits on playback position instead of sleeping, so a slow machine still plays the half
        // second the test depends on.
        return e.name == "mpv:time-pos" && e.payload.is_number() && e.payload.get<double>() >= 0.5;
      },
      from);
  ASSERT_GE(played, 0) << "playback went on";
  // Counts in a new snapshot on each call, always from the same mark, so the second result
  // includes the first update.
  auto count_updates = [&] {
    auto events = log.events();
    return std::count_if(events.begin() + from, events.end(),
                         [](const RecordedEvent& e) { return e.name == "mpv:render-update"; });
  };
  EXPECT_EQ(count_updates(), 1);
  // Each render lets the next update through again.
  const std::size_t before_render = log.size();
  (void)frame(32, 18);
  EXPECT_GE(log.wait_for("mpv:render-update", before_render), 0);
  // Two renders since the mark have let exactly two updates through, however many frames were
  // played.
  EXPECT_EQ(count_updates(), 2);
}

TEST_F(Player, StartsOnceAndTearsDown) {
  // A player made directly, apart from the dispatcher's, so that start and shutdown can be called
  // by hand.
  auto created = mpv::MpvPlayer::create();
  ASSERT_TRUE(created) << created.error();
  auto& player = *created.value();
  // Measured after create, so threads that libmpv starts for the instance itself are already
  // included and the difference shows only what start adds.
  const std::size_t before = steady_thread_count();
  ASSERT_TRUE(player.start(app));
  EXPECT_TRUE(player.running());
  EXPECT_EQ(steady_thread_count(), before + 1);
  ASSERT_TRUE(player.start(app));
  EXPECT_EQ(steady_thread_count(), before + 1) << "a second start starts no thread";

  ASSERT_TRUE(player.load_file(make_split_clip(dir.path(), 2, true).string()));
  ASSERT_GE(log.wait_for("mpv:file-loaded"), 0);
  player.shutdown();
  EXPECT_FALSE(player.running());
  // The check is for at most this many threads, as some of libmpv's own may end as well.
  EXPECT_TRUE(threads_settle_to(before)) << "the event thread is joined";
  player.shutdown();  // a second teardown does nothing
}

TEST_F(Player, RejectedOptionLeavesNoInstance) {
  // One instance first, so that libmpv's process-wide threads exist.
  { auto warm = mpv::MpvPlayer::create(); }
  ASSERT_TRUE(threads_settle_to(thread_count()));
  const std::size_t baseline = thread_count();
  // Stays in force until the test ends, so the create below meets an option that libmpv does not
  // know.
  ExtraPlayerOptions rejected(OptionList{{"no-such-option", "1"}});
  auto created = mpv::MpvPlayer::create();
  ASSERT_FALSE(created);
  // The message joins the option's name to libmpv's own error text, which tells the user which
  // setting was refused.
  EXPECT_EQ(created.error(), "no-such-option: option not found");
  // An instance left behind by the failed create would keep its threads and hold the count above
  // the baseline.
  EXPECT_TRUE(threads_settle_to(baseline)) << thread_count() << " threads, " << baseline << " before";
}

// A local file that is really a playlist naming an address: the player
// opens the file and nothing it names.
TEST_F(Player, OpensTheLocalFileAndNothingItNames) {
  // A listening socket on the loopback address serves as a trap: a player that follows an entry in
  // one of the files has to connect to it.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays zero from the initialisation above, so the system picks a free one, and
  // getsockname reads it back for the entries.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Nothing calls accept. The kernel completes connections into the backlog by itself, and a
  // waiting one makes the socket readable for poll.
  ASSERT_EQ(::listen(listener, 8), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  // Three playlist formats, two of them under a video file name, so that detection by content is
  // tried as well as detection by extension.
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"pl.mp4", "#EXTM3U\n" + url + "/clip.mp4\n"},
      {"hls.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n" + url + "/part.ts\n#EXT-X-ENDLIST\n"},
      {"list.pls", "[playlist]\nFile1=" + url + "/a.mp3\nNumberOfEntries=1\n"},
  };
  ASSERT_EQ(run("mpv_init"), Json());
  for (const auto& c : cases) {
    const std::filesystem::path file = dir.path() / c.name;
    std::ofstream(file) << c.text;
    const std::size_t from = log.size();
    run("mpv_load_file", {{"filePath", file.string()}});
    // Waiting for the end of the attempt ensures that the player has dealt with the file before
    // the socket is examined.
    ASSERT_GE(log.wait_for("mpv:end-file", from), 0) << c.name;
    pollfd waiting{listener, POLLIN, 0};
    // Zero means that half a second passed without a connection; a waiting connection would give
    // 1.
    EXPECT_EQ(::poll(&waiting, 1, 500), 0) << c.name << " made the player connect to " << url;
  }
  ::close(listener);
}
