#pragma once
// The player slot: at most one player for the life of the process.
// Registered beside the player commands.
#include <memory>
#include <mutex>

namespace tessaline::mpv {

class MpvPlayer;

struct MpvState {
  std::mutex mutex;
  std::shared_ptr<MpvPlayer> player;
};

}  // namespace tessaline::mpv
