#pragma once
// Clips made with ffmpeg at run time, events recorded as they arrive, and a
// dispatcher whose player runs with ao=null.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "lib/app_handle.hpp"
#include "lib/dispatcher.hpp"
#include "support/temp_dir.hpp"

namespace tessaline::testing {

struct RecordedEvent {
  std::string name;
  Json payload;
};

// Collects every event emitted through an AppHandle.
class EventLog {
 public:
  EventSink sink();
  std::vector<RecordedEvent> events() const;
  std::size_t count(const std::string& name) const;
  // Waits until an event `name` arrives after the first `from` events; returns its index, or -1.
  int wait_for(const std::string& name, std::size_t from = 0,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Waits until an event after the first `from` satisfies `match`; returns its index, or -1.
  int wait_until(const std::function<bool(const RecordedEvent&)>& match, std::size_t from = 0,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedEvent> events_;
};

// Runs ffmpeg with `args` (after the input options) and fails the test on error.
void make_clip(const std::filesystem::path& out, const std::string& lavfi_args);

// A 640x360 clip, left half red and right half blue, `seconds` long at 30 fps,
// with a sine tone when `audio` is set.
std::filesystem::path make_split_clip(const std::filesystem::path& folder, double seconds, bool audio);

// Threads of this process, from /proc.
std::size_t thread_count();

// Waits until thread_count() is at most `count` (threads end asynchronously).
bool threads_settle_to(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// thread_count() once it has held still for `hold`: libmpv starts and ends
// short-lived threads of its own around a call.
std::size_t steady_thread_count(std::chrono::milliseconds hold = std::chrono::milliseconds(300),
                                std::chrono::milliseconds timeout = std::chrono::seconds(5));

using OptionList = std::vector<std::pair<std::string, std::string>>;

// Player extras for a test's lifetime (ao=null by default).
class ExtraPlayerOptions {
 public:
  ExtraPlayerOptions();
  explicit ExtraPlayerOptions(const OptionList& options);
  ExtraPlayerOptions(const ExtraPlayerOptions&) = delete;
  ExtraPlayerOptions& operator=(const ExtraPlayerOptions&) = delete;
  ~ExtraPlayerOptions();
};

// RGBA pixel of a frame reply.
struct Pixel {
  int r, g, b, a;
};
Pixel pixel_at(const Bytes& frame, std::uint32_t x, std::uint32_t y);
std::uint32_t u32_at(const Bytes& frame, std::size_t offset);
bool near(Pixel p, int r, int g, int b, int tolerance = 40);

}  // namespace tessaline::testing
