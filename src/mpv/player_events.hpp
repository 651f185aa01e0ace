#pragma once
// The player's event thread: libmpv events become "mpv:*" events of the interface.
#include <mpv/client.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lib/app_handle.hpp"

namespace tessaline::mpv {

// Reply ids of the observed properties.
inline constexpr std::uint64_t kTimePosReplyId = 1;
inline constexpr std::uint64_t kPauseReplyId = 2;
inline constexpr std::uint64_t kDurationReplyId = 3;

using EmitFn = std::function<void(const std::string& event, const Json& payload)>;

// "eof", "stop", "error", or "unknown" for every other reason.
std::string end_reason_text(int reason);

// Emits the event of an observed property, or nothing: the reply id alone
// decides, and a missing value or another format (an unavailable property)
// emits nothing.
void forward_property_change(std::uint64_t reply_id, const mpv_event_property& property, const EmitFn& emit);

// Acts on one libmpv event. Returns false when libmpv has shut down.
bool forward_event(const mpv_event& event, const EmitFn& emit);

// The event thread's body: waits up to 0.1 s at a time and re-tests
// `running` after each wait. The handle stays the player's.
void mpv_event_loop(AppHandle& app, std::shared_ptr<std::atomic<bool>> running, mpv_handle* handle);

// Emits through the application handle; a failing listener is dropped
// silently, so nothing propagates into libmpv or ends the loop.
void emit_quietly(AppHandle& app, const std::string& event, const Json& payload) noexcept;

}  // namespace tessaline::mpv
