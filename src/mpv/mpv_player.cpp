/*
 * Runs one libmpv instance from creation to teardown. create builds the configured handle and
 * render context, start attaches the update callback and the event thread, and shutdown undoes it
 * all in a fixed order. News flows back on two paths: the event thread forwards libmpv's events,
 * and the callback announces that a new picture can be fetched with render_frame. The callback and
 * render_frame share the pending flag, while running_ is shared with the event thread, which may
 * outlive a single start.
 */
#include "mpv/mpv_player.hpp"

#include <system_error>
#include <vector>

#include "mpv/frame_reply.hpp"
#include "mpv/mpv_error_text.hpp"
#include "mpv/player_events.hpp"
#include "mpv/player_options.hpp"
#include "mpv/seek_text.hpp"

namespace tessaline::mpv {
namespace {

// Owns a handle until creation succeeds; libmpv's own mpv_destroy releases it.
struct HandleDestroyer {
  void operator()(mpv_handle* handle) const { ::mpv_destroy(handle); }
};
using CreatingHandle = std::unique_ptr<mpv_handle, HandleDestroyer>;

Result<void> set_mpv_option(mpv_handle* handle, const std::string& name, const std::string& value) {
  return check_mpv_result(mpv_set_option_string(handle, name.c_str(), value.c_str()), name);
}

Result<mpv_render_context*> create_render_context(mpv_handle* handle) {
  // The parameter's data pointer is not const, so the API name is copied into a local array. The
  // list ends at the INVALID entry.
  char api_type[] = MPV_RENDER_API_TYPE_SW;
  mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api_type}, {MPV_RENDER_PARAM_INVALID, nullptr}};
  mpv_render_context* context = nullptr;
  const int status = mpv_render_context_create(&context, handle, params);
  if (status < 0) return fail("mpv_render_context_create failed: " + mpv_error_text(status));
  return context;
}

int observe_property(mpv_handle* handle, std::uint64_t reply_id, const char* name, mpv_format format) {
  return mpv_observe_property(handle, reply_id, name, format);
}

}  // namespace

void on_render_update(void* context) noexcept {
  if (context == nullptr) return;
  auto* update = static_cast<RenderUpdateContext*>(context);
  // exchange tests and sets in one step, so updates arriving together cannot both emit. libmpv
  // forbids calls to its API from this callback, so drawing is left to render_frame.
  if (!update->pending.exchange(true)) emit_quietly(update->app, "mpv:render-update", Json());
}

Result<std::unique_ptr<MpvPlayer>> MpvPlayer::create() {
  CreatingHandle handle(mpv_create());
  if (!handle) return fail("mpv_create() returned null");
  // libmpv accepts some options only before mpv_initialize, so they are set first. The first
  // refused option ends creation, and CreatingHandle destroys the handle.
  for (const MpvOption& option : player_options()) TL_CHECK(set_mpv_option(handle.get(), option.name, option.value));
  for (const MpvOption& option : extra_options_for_testing())
    TL_CHECK(set_mpv_option(handle.get(), option.name, option.value));
  if (int status = mpv_initialize(handle.get()); status < 0)
    return fail("mpv_initialize failed: " + mpv_error_text(status));
  // This is the last step that answers a failure, because the handle's deleter would not free a
  // render context.
  TL_TRY(mpv_render_context * render_context, create_render_context(handle.get()));
  // Their statuses are not examined: a property that cannot be observed only
  // means fewer events.
  observe_property(handle.get(), kTimePosReplyId, "time-pos", MPV_FORMAT_DOUBLE);
  observe_property(handle.get(), kPauseReplyId, "pause", MPV_FORMAT_FLAG);
  observe_property(handle.get(), kDurationReplyId, "duration", MPV_FORMAT_DOUBLE);
  return std::unique_ptr<MpvPlayer>(new MpvPlayer(handle.release(), render_context));
}

MpvPlayer::MpvPlayer(mpv_handle* handle, mpv_render_context* render_context)
    : running_(std::make_shared<std::atomic<bool>>(false)), handle_(handle), render_context_(render_context) {}

MpvPlayer::~MpvPlayer() { shutdown(); }

Result<void> MpvPlayer::start(AppHandle& app) {
  // A second call while the thread runs ends here. If the event loop has stopped by itself, the
  // flag is false again and a new thread is started.
  if (running_->exchange(true)) return {};
  auto context = std::make_unique<RenderUpdateContext>(app);
  // The callback is switched to the new context before the assignment below frees an older one.
  // Moving the unique_ptr does not change the object's address.
  mpv_render_context_set_update_callback(render_context_, on_render_update, context.get());
  update_context_ = std::move(context);
  try {
    // The thread gets its own share of the flag and a copy of the handle, not the player itself.
    // The app is held by reference and must outlive the thread.
    std::thread thread([&app, running = running_, handle = handle_] {
      try {
        mpv_event_loop(app, running, handle);
      } catch (...) {
        // An exception leaving a thread would end the process. Clearing the flag makes running()
        // tell that the loop is over.
        running->store(false);
      }
    });
    // A thread that has finished is still joinable, and assigning over a joinable std::thread
    // terminates the process.
    if (event_thread_.joinable()) event_thread_.detach();
    event_thread_ = std::move(thread);
  } catch (const std::system_error& e) {
    return fail(std::string("event thread could not start: ") + e.what());
  }
  return {};
}

Result<Bytes> MpvPlayer::render_frame(std::uint32_t width, std::uint32_t height) {
  mpv_render_context_update(render_context_);
  // After the update and before the render: an update signalled while this
  // frame renders arms a new event.
  if (update_context_) update_context_->pending.store(false);
  // Rows are padded: a width of 100 needs 400 bytes and gets 448. pack_frame_reply leaves the
  // padding out.
  const std::size_t stride = render_stride(width);
  std::vector<std::uint8_t> scratch(stride * height);
  int size[2] = {static_cast<int>(width), static_cast<int>(height)};
  char format[] = "rgb0";
  std::size_t stride_param = stride;
  // With 0 the render call does not wait for the frame's display time, which would keep the caller
  // and its lock waiting.
  int block_for_target = 0;
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_SW_SIZE, size},
      {MPV_RENDER_PARAM_SW_FORMAT, format},
      {MPV_RENDER_PARAM_SW_STRIDE, &stride_param},
      {MPV_RENDER_PARAM_SW_POINTER, scratch.data()},
      {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block_for_target},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  if (int status = mpv_render_context_render(render_context_, params); status < 0)
    return fail("mpv render failed: " + mpv_error_text(status));
  return pack_frame_reply(scratch.data(), stride, width, height);
}

Result<void> MpvPlayer::command(const char* const* args, const std::string& what) {
  // mpv_command takes a non-const array but does not change it. The array must end with a null
  // pointer, or libmpv reads past it.
  return check_mpv_result(mpv_command(handle_, const_cast<const char**>(args)), what);
}

Result<void> MpvPlayer::load_file(const std::string& path) {
  // Success means that loading was accepted, not that the file plays. A file that cannot be opened
  // shows up later as an "mpv:end-file" event with "error".
  const char* args[] = {"loadfile", path.c_str(), "replace", nullptr};
  return command(args, "loadfile");
}

Result<void> MpvPlayer::set_pause(bool paused) {
  int flag = paused ? 1 : 0;
  return check_mpv_result(mpv_set_property(handle_, "pause", MPV_FORMAT_FLAG, &flag), "pause");
}

Result<void> MpvPlayer::seek(double seconds) {
  const std::string target = format_seek_target(seconds);
  const char* args[] = {"seek", target.c_str(), "absolute", nullptr};
  return command(args, "seek");
}

Result<void> MpvPlayer::set_volume(double volume) {
  return check_mpv_result(mpv_set_property(handle_, "volume", MPV_FORMAT_DOUBLE, &volume), "volume");
}

Result<double> MpvPlayer::time_pos() {
  double seconds = 0;
  // Without a loaded file the property has no value, and the call fails rather than answering 0.
  if (int status = mpv_get_property(handle_, "time-pos", MPV_FORMAT_DOUBLE, &seconds); status < 0)
    return fail("get_property(time-pos) failed: " + mpv_error_text(status));
  return seconds;
}

Result<void> MpvPlayer::stop() {
  const char* args[] = {"stop", nullptr};
  return command(args, "stop");
}

void MpvPlayer::shutdown() noexcept {
  // The destructor calls this again after an explicit shutdown, and a second pass would free the
  // same handles twice.
  if (shut_down_) return;
  shut_down_ = true;
  (void)set_pause(true);
  (void)stop();
  // The loop sees the cleared flag after its current wait of at most 0.1 seconds. The join must
  // come before the handle is destroyed, since the thread is still using it.
  running_->store(false);
  if (event_thread_.joinable()) {
    try {
      event_thread_.join();
    } catch (...) {
    }
  }
  // The callback goes before its context, and both before the render context.
  mpv_render_context_set_update_callback(render_context_, nullptr, nullptr);
  update_context_.reset();
  // libmpv requires the render context to be freed before its core is destroyed.
  mpv_render_context_free(render_context_);
  mpv_terminate_destroy(handle_);
}

}  // namespace tessaline::mpv
