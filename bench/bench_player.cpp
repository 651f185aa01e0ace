// The player's native stages while a 1080p60 clip plays: frames pulled at
// 1280x720 on each "mpv:render-update", split into render and repack; then
// the same with a seek every 200 ms, timing how long renders and seeks wait
// for the player lock. Prints one JSON object per run.
//   bench_player CLIP [SECONDS]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib/app_handle.hpp"
#include "mpv/frame_reply.hpp"
#include "mpv/player_commands.hpp"
#include "mpv/player_options.hpp"
#include "mpv/player_slot.hpp"

using namespace tessaline;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Takes the vector by value because it sorts it. A quantile is the element at index q * n, rounded
// down and capped at the last one: with 200 samples p95 is v[190], with 10 samples it is v[9], the
// maximum. An empty vector gives only "n", so readers must not expect the other keys.
Json summary(std::vector<double> v) {
  if (v.empty()) return Json{{"n", 0}};
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))]; };
  return Json{{"n", v.size()}, {"p50", at(0.5)}, {"p95", at(0.95)}, {"max", v.back()}};
}

// Render-update events, counted.
struct Updates {
  // Guards both counts, which the event callback writes and the main thread waits on.
  std::mutex mutex;
  std::condition_variable cv;
  std::uint64_t count = 0;
  std::uint64_t restarts = 0;
};

Json run(const std::string& clip, double seconds, bool seeking) {
  Updates updates;
  // The callback holds a reference to updates, which is declared before app and so is destroyed
  // after it. Keep that order.
  AppHandle app([&](const std::string& name, const Json&) {
    std::lock_guard lock(updates.mutex);
    if (name == "mpv:render-update") ++updates.count;
    if (name == "mpv:playback-restart") ++updates.restarts;
    // Both events wake the waiter, whose own predicate decides whether the event was the one it
    // needed.
    updates.cv.notify_all();
  });
  mpv::MpvState& state = app.state<mpv::MpvState>();
  auto ok = [](const Reply& r) {
    if (r.is_error()) {
      std::fprintf(stderr, "%s\n", r.error_text().c_str());
      std::exit(1);
    }
  };
  ok(mpv::init_player(app));
  // The clip is loaded while paused, so playback begins only after the wait below, just before
  // measuring.
  ok(mpv::with_player(state, [&](mpv::MpvPlayer& p) {
    (void)p.set_pause(true);
    return p.load_file(clip) ? Reply::null() : Reply::error("load failed");
  }));
  {
    std::unique_lock lock(updates.mutex);
    // Waits for the first restart event, for at most 20 s, and then goes on either way.
    updates.cv.wait_for(lock, std::chrono::seconds(20), [&] { return updates.restarts > 0; });
  }
  ok(mpv::with_player(state,
                      [](mpv::MpvPlayer& p) { return p.set_pause(false) ? Reply::null() : Reply::error("play"); }));

  const std::uint32_t width = 1280, height = 720;
  std::vector<double> render_and_repack, repack, render_wait, seek_wait;
  std::atomic<bool> done{false};
  std::thread seeker;
  if (seeking) {
    seeker = std::thread([&] {
      double target = 0;
      // The flag is read once per round, so the join at the end can take a 200 ms sleep plus one
      // seek.
      while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Targets run 1.3, 2.6 and so on up to 9.1, then 0 and round again, so the clip should
        // last longer than 9.1 s.
        target = target >= 8 ? 0 : target + 1.3;
        const auto asked = Clock::now();
        (void)mpv::with_player(state, [&](mpv::MpvPlayer& p) {
          // The clock started before with_player was called and is read first thing inside it, so
          // this is the time spent getting in, without the seek itself.
          seek_wait.push_back(ms_since(asked));
          (void)p.seek(target);
          return Reply::null();
        });
      }
    });
  }

  // A scratch picture of the same size, to time the repack on its own.
  std::vector<std::uint8_t> scratch(mpv::render_stride(width) * height, 7);
  std::uint64_t seen = 0;
  std::size_t frames = 0;
  const auto start = Clock::now();
  while (ms_since(start) < seconds * 1000) {
    {
      std::unique_lock lock(updates.mutex);
      // The timeout lets the loop check its time limit again when no updates arrive.
      if (!updates.cv.wait_for(lock, std::chrono::milliseconds(500), [&] { return updates.count > seen; })) continue;
      // Jumps to the newest count, so updates that came during a render merge into one frame: if
      // the count goes from 5 to 8 meanwhile, one frame is pulled, not three.
      seen = updates.count;
    }
    const auto asked = Clock::now();
    (void)mpv::with_player(state, [&](mpv::MpvPlayer& p) {
      render_wait.push_back(ms_since(asked));
      const auto t = Clock::now();
      auto frame = p.render_frame(width, height);
      render_and_repack.push_back(ms_since(t));
      return Reply::null();
    });
    const auto t = Clock::now();
    // Runs after with_player has returned, so this extra repack does not lengthen the callback
    // that the seeker may be waiting behind.
    Bytes packed = mpv::pack_frame_reply(scratch.data(), mpv::render_stride(width), width, height);
    repack.push_back(ms_since(t));
    ++frames;
  }
  // Taken before the join and the teardown, so that neither lowers the frame rate.
  const double elapsed = ms_since(start) / 1000;
  done = true;
  // The seeker must have ended before the player is destroyed and before seek_wait, which it fills
  // without a lock, is read.
  if (seeker.joinable()) seeker.join();
  ok(mpv::destroy_player(state));
  Json out{{"seeking", seeking},
           {"frames_per_second", frames / elapsed},
           {"render_and_repack_ms", summary(render_and_repack)},
           {"repack_ms", summary(repack)},
           {"render_lock_wait_ms", summary(render_wait)}};
  if (seeking) out["seek_lock_wait_ms"] = summary(seek_wait);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: bench_player CLIP [SECONDS]\n", stderr);
    return 2;
  }
  const double seconds = argc > 2 ? std::stod(argv[2]) : 10;
  // mpv's null audio output plays without a sound device. The option is set before run creates its
  // first player.
  mpv::set_extra_options_for_testing({{"ao", "null"}});
  for (bool seeking : {false, true}) std::printf("%s\n", run(argv[1], seconds, seeking).dump().c_str());
  return 0;
}
