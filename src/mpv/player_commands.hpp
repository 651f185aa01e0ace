#pragma once
// The player slot's operations behind the ten player commands.
#include <functional>

#include "lib/app_handle.hpp"
#include "lib/reply.hpp"
#include "mpv/mpv_player.hpp"
#include "mpv/player_slot.hpp"

namespace tessaline::mpv {

// Takes the slot's lock and runs `operation` on the player in it, answering
// "not_initialized" for an empty slot; `operation` answers the reply.
Reply with_player(MpvState& state, const std::function<Reply(MpvPlayer&)>& operation);

// Replaces the player in the slot with a new, started one.
Reply init_player(AppHandle& app);

// Empties the slot and tears its player down outside the lock.
Reply destroy_player(MpvState& state);

// "backend_error" with "<operation>: <the player's text>".
Reply backend_error(const std::string& operation, const std::string& text);

}  // namespace tessaline::mpv
