// The ten player commands. Argument checks answer before the lock is taken;
// every player operation runs under the MpvState lock on a worker thread.
#include <optional>

#include "lib/command_registry.hpp"
#include "mpv/command_checks.hpp"
#include "mpv/player_commands.hpp"

namespace tessaline::mpv {

using mpv::MpvPlayer;

namespace {

// Replies null on success. On failure backend_error gets the player's error and the operation
// word, which is the bare name such as "seek", not the command name "mpv_seek".
Reply status_reply(const Result<void>& status, const std::string& operation) {
  return status ? Reply::null() : mpv::backend_error(operation, status.error());
}

// A player command without arguments: one operation under the lock.
template <class Operation>
void add_simple(CommandRegistry& registry, std::string_view name, Operation operation) {
  // The operation is copied into the task, since the task runs after this call has returned and a
  // reference to the parameter would dangle.
  registry.add_task(name, [operation](CommandContext& ctx) -> Outcome {
    return mpv::with_player(ctx.app().state<MpvState>(), operation);
  });
}

}  // namespace

// MpvState is added together with the commands because their tasks look it up by type through the
// application handle. init_player is given the whole handle, while destroy_player and with_player
// get only the slot.
void register_mpv_commands(CommandRegistry& registry) {
  registry.add_state<MpvState>();
  registry.add_task("mpv_init", [](CommandContext& ctx) -> Outcome { return mpv::init_player(ctx.app()); });
  registry.add_task("mpv_destroy",
                    [](CommandContext& ctx) -> Outcome { return mpv::destroy_player(ctx.app().state<MpvState>()); });

  registry.add_task("mpv_load_file", [](CommandContext& ctx) -> Outcome {
    TL_TRY(std::string path, ctx.args().required<std::string>("filePath"));
    // The check gives a value only when it refuses, so an empty result means the path may go on.
    if (auto refused = mpv::validate_media_file_path(path)) return Reply::mpv_error(*refused);
    // The path is held by reference here, so the operation has to finish before with_player
    // returns; the same goes for the time, volume and sizes below.
    return mpv::with_player(ctx.app().state<MpvState>(),
                            [&](MpvPlayer& player) { return status_reply(player.load_file(path), "load_file"); });
  });
  registry.add_task("mpv_seek", [](CommandContext& ctx) -> Outcome {
    TL_TRY(double time, ctx.args().required<double>("time"));
    if (auto refused = mpv::validate_seek_time(time)) return Reply::mpv_error(*refused);
    return mpv::with_player(ctx.app().state<MpvState>(),
                            [&](MpvPlayer& player) { return status_reply(player.seek(time), "seek"); });
  });
  registry.add_task("mpv_set_volume", [](CommandContext& ctx) -> Outcome {
    TL_TRY(double volume, ctx.args().required<double>("volume"));
    if (auto refused = mpv::validate_volume(volume)) return Reply::mpv_error(*refused);
    return mpv::with_player(ctx.app().state<MpvState>(),
                            [&](MpvPlayer& player) { return status_reply(player.set_volume(volume), "set_volume"); });
  });
  registry.add_task("mpv_render_frame", [](CommandContext& ctx) -> Outcome {
    TL_TRY(std::uint32_t width, ctx.args().required<std::uint32_t>("width"));
    TL_TRY(std::uint32_t height, ctx.args().required<std::uint32_t>("height"));
    if (auto refused = mpv::validate_render_size(width, height)) return Reply::mpv_error(*refused);
    return mpv::with_player(ctx.app().state<MpvState>(), [&](MpvPlayer& player) {
      // Success carries pixels, so status_reply does not fit: they are moved out of the result
      // into a binary reply, and an error still goes through backend_error.
      auto frame = player.render_frame(width, height);
      return frame ? Reply::binary(std::move(frame).value()) : mpv::backend_error("render_frame", frame.error());
    });
  });

  // Play and pause are one player call with opposite flags; the last word only names the operation
  // in an error.
  add_simple(registry, "mpv_play", [](MpvPlayer& player) { return status_reply(player.set_pause(false), "play"); });
  add_simple(registry, "mpv_pause", [](MpvPlayer& player) { return status_reply(player.set_pause(true), "pause"); });
  add_simple(registry, "mpv_stop", [](MpvPlayer& player) { return status_reply(player.stop(), "stop"); });
  add_simple(registry, "mpv_get_time_pos", [](MpvPlayer& player) {
    auto seconds = player.time_pos();
    return seconds ? Reply::value(*seconds) : mpv::backend_error("get_time_pos", seconds.error());
  });
}

}  // namespace tessaline::mpv
