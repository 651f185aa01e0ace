/*
 * Controls which player sits in the shared slot. with_player holds the slot's lock for a whole
 * operation, so commands run one after another, while creating a player and tearing down one taken
 * from the slot happen without the lock.
 */
#include "mpv/player_commands.hpp"

#include <mutex>

namespace tessaline::mpv {
namespace {

std::shared_ptr<MpvPlayer> take_player(MpvState& state) {
  std::lock_guard lock(state.mutex);
  // Only the swap needs the lock. The slow shutdown, which joins a thread, follows after its
  // release.
  return std::exchange(state.player, nullptr);
}

// Tears the player down now, wherever the last reference goes.
void tear_down(const std::shared_ptr<MpvPlayer>& player) {
  if (player) player->shutdown();
}

}  // namespace

Reply backend_error(const std::string& operation, const std::string& text) {
  return Reply::mpv_error({"backend_error", operation + ": " + text});
}

Reply with_player(MpvState& state, const std::function<Reply(MpvPlayer&)>& operation) {
  std::lock_guard lock(state.mutex);
  if (!state.player) return Reply::mpv_error({"not_initialized", "mpv is not initialized"});
  return operation(*state.player);
}

Reply init_player(AppHandle& app) {
  MpvState& state = app.state<MpvState>();
  // The old player goes first, so a failed init does not bring it back, and commands arriving
  // meanwhile are answered with "not_initialized".
  tear_down(take_player(state));
  auto created = MpvPlayer::create();
  if (!created) return backend_error("init", created.error());
  std::shared_ptr<MpvPlayer> player = std::move(created).value();
  if (Result<void> started = player->start(app); !started) {
    player->shutdown();
    return backend_error("init", started.error());
  }
  std::lock_guard lock(state.mutex);
  // Another mpv_init finished meanwhile: its player goes, this one stays.
  tear_down(state.player);
  state.player = std::move(player);
  return Reply::null();
}

Reply destroy_player(MpvState& state) {
  tear_down(take_player(state));
  return Reply::null();
}

}  // namespace tessaline::mpv
