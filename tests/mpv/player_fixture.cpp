/*
 * Supports the player tests with recorded events, generated clips, thread counts, player options
 * and pixel checks. The event log is filled through its sink and read by tests that may be waiting
 * on another thread, so one mutex guards the list and a condition variable wakes the waiters.
 * Clips are made by running ffmpeg, with colours that the pixel helpers can recognise in a frame
 * reply. Extra player options are global to the process and have to be set before the player is
 * created.
 */
#include "mpv/player_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "mpv/player_options.hpp"

namespace tessaline::testing {

// The returned function points at this log, so the log must outlive everything that holds the
// sink.
EventSink EventLog::sink() {
  return [this](const std::string& name, const Json& payload) {
    std::lock_guard lock(mutex_);
    events_.push_back({name, payload});
    changed_.notify_all();
  };
}

// Returns a copy, so the caller can walk through it while new events arrive.
std::vector<RecordedEvent> EventLog::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::size_t EventLog::size() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

std::size_t EventLog::count(const std::string& name) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& e : events_) n += e.name == name;
  return n;
}

// Gives the index of the first match at or after from, or -1 on timeout. Passing the last index +
// 1 finds the next event of the same name.
int EventLog::wait_for(const std::string& name, std::size_t from, std::chrono::milliseconds timeout) const {
  return wait_until([&](const RecordedEvent& e) { return e.name == name; }, from, timeout);
}

int EventLog::wait_until(const std::function<bool(const RecordedEvent&)>& match, std::size_t from,
                         std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  int found = -1;
  // The condition is tested before the first wait, so an event that has already arrived counts. It
  // runs with the mutex held, so match must not call back into the log.
  changed_.wait_for(lock, timeout, [&] {
    for (std::size_t i = from; i < events_.size(); ++i) {
      if (match(events_[i])) {
        found = static_cast<int>(i);
        return true;
      }
    }
    return false;
  });
  return found;
}

void make_clip(const std::filesystem::path& out, const std::string& lavfi_args) {
  const std::string command =
      "ffmpeg -hide_banner -loglevel error -y " + lavfi_args + " '" + out.string() + "' </dev/null";
  // A failed assertion leaves only this function, so callers carry on and return the path even
  // when no clip was made.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::filesystem::path make_split_clip(const std::filesystem::path& folder, double seconds, bool audio) {
  std::ostringstream args;
  args << "-f lavfi -i color=c=0xFF0000:s=320x360:r=30:d=" << seconds
       << " -f lavfi -i color=c=0x0000FF:s=320x360:r=30:d=" << seconds;
  if (audio) args << " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" << seconds;
  // Two pictures 320 wide are joined into one of 640, red on the left and blue on the right.
  args << " -filter_complex '[0:v][1:v]hstack=inputs=2,format=yuv420p[v]' -map '[v]'";
  if (audio) args << " -map 2:a -c:a aac";
  // A key frame at least every 15 frames, half a second at 30 frames per second, keeps seeks
  // short.
  args << " -c:v libx264 -preset ultrafast -g 15";
  auto out = folder / (audio ? "split-av.mp4" : "split.mp4");
  make_clip(out, args.str());
  return out;
}

std::size_t thread_count() {
  std::size_t n = 0;
  // Linux lists one entry per thread here, the calling thread included.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

bool threads_settle_to(std::size_t count, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  // Fewer threads than asked for also count as settled. The count is tested before the clock, so
  // even a timeout of zero gets one look.
  while (thread_count() > count) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::size_t steady_thread_count(std::chrono::milliseconds hold, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  std::size_t count = thread_count();
  auto since = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::size_t now = thread_count();
    if (now != count) {
      count = now;
      since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - since >= hold) {
      break;
    }
  }
  return count;
}

ExtraPlayerOptions::ExtraPlayerOptions() : ExtraPlayerOptions(OptionList{{"ao", "null"}}) {}

ExtraPlayerOptions::ExtraPlayerOptions(const OptionList& options) {
  std::vector<mpv::MpvOption> extras;
  for (const auto& [name, value] : options) extras.push_back({name, value});
  mpv::set_extra_options_for_testing(std::move(extras));
}

// Empties the list instead of bringing back an earlier one.
ExtraPlayerOptions::~ExtraPlayerOptions() { mpv::set_extra_options_for_testing({}); }

std::uint32_t u32_at(const Bytes& frame, std::size_t offset) {
  // Low byte first: 0x2C, 0x01, 0, 0 gives 44 + 256 = 300. The top byte is cast because shifting
  // it as a signed int could overflow from 128 up.
  return frame[offset] | frame[offset + 1] << 8 | frame[offset + 2] << 16 |
         static_cast<std::uint32_t>(frame[offset + 3]) << 24;
}

Pixel pixel_at(const Bytes& frame, std::uint32_t x, std::uint32_t y) {
  // Skips the 8-byte header and takes the row length from the header's width. For x = 10, y = 18
  // and width 64 this is 8 + (1152 + 10) * 4 = 4656. Nothing is checked here, so the caller must
  // know that the pixel lies inside the frame.
  const std::size_t at = 8 + (static_cast<std::size_t>(y) * u32_at(frame, 0) + x) * 4;
  return {frame[at], frame[at + 1], frame[at + 2], frame[at + 3]};
}

// Colours may drift a little through encoding and scaling, but alpha must be exactly 255.
bool near(Pixel p, int r, int g, int b, int tolerance) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance &&
         p.a == 255;
}

}  // namespace tessaline::testing
