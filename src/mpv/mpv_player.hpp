#pragma once
// One libmpv instance set up for off-screen software rendering. Its
// operations are only called with the MpvState lock held; the event thread
// and libmpv's render-update callback run without it.
#include <mpv/client.h>
#include <mpv/render.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "lib/app_handle.hpp"
#include "lib/json_read.hpp"
#include "lib/result.hpp"

namespace tessaline::mpv {

// What libmpv's render-update callback is given.
struct RenderUpdateContext {
  explicit RenderUpdateContext(AppHandle& app) : app(app) {}
  AppHandle& app;
  // True once "mpv:render-update" has been emitted and no frame rendered since.
  std::atomic<bool> pending{false};
};

// libmpv's render-update callback: emits "mpv:render-update" at most once
// between two renders. Takes no lock.
void on_render_update(void* context) noexcept;

class MpvPlayer {
 public:
  // Creates and initialises libmpv with the player's options, the software
  // render context and the three observed properties. A failure leaves no
  // libmpv instance behind.
  static Result<std::unique_ptr<MpvPlayer>> create();

  MpvPlayer(const MpvPlayer&) = delete;
  MpvPlayer& operator=(const MpvPlayer&) = delete;
  ~MpvPlayer();  // tears down if that has not happened yet

  // Registers the render-update callback and starts the event thread; a
  // second call does nothing. Fails only when the thread cannot be started.
  Result<void> start(AppHandle& app);

  // The frame reply at width x height (1..8192 each, at most 16777216 pixels).
  Result<Bytes> render_frame(std::uint32_t width, std::uint32_t height);
  Result<void> load_file(const std::string& path);
  Result<void> set_pause(bool paused);
  Result<void> seek(double seconds);
  Result<void> set_volume(double volume);
  Result<double> time_pos();
  Result<void> stop();

  // Pause, stop, end the event thread, unregister the callback, free the
  // render context, destroy the handle. Failures are ignored; runs once.
  void shutdown() noexcept;

  bool running() const { return running_->load(); }

 private:
  MpvPlayer(mpv_handle* handle, mpv_render_context* render_context);
  Result<void> command(const char* const* args, const std::string& what);

  std::shared_ptr<std::atomic<bool>> running_;
  mpv_handle* handle_;                  // owned; destroyed by shutdown()
  mpv_render_context* render_context_;  // owned; freed by shutdown()
  std::thread event_thread_;
  std::unique_ptr<RenderUpdateContext> update_context_;
  bool shut_down_ = false;
};

}  // namespace tessaline::mpv
