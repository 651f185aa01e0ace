/*
 * Carries libmpv's events to the interface. mpv_event_loop waits for them on the player's thread,
 * forward_event gives each handled one a name and payload, and property changes take a further
 * step that picks the name by reply id. The forwarders know only an emit function, which the loop
 * ties to the app.
 */
#include "mpv/player_events.hpp"

namespace tessaline::mpv {

std::string end_reason_text(int reason) {
  switch (reason) {
    case MPV_END_FILE_REASON_EOF:
      return "eof";
    case MPV_END_FILE_REASON_STOP:
      return "stop";
    case MPV_END_FILE_REASON_ERROR:
      return "error";
    default:
      return "unknown";
  }
}

void forward_property_change(std::uint64_t reply_id, const mpv_event_property& property, const EmitFn& emit) {
  // libmpv sends no data when a property has no value, such as time-pos without a file.
  if (property.data == nullptr) return;
  switch (reply_id) {
    case kTimePosReplyId:
      // The format tells what data points to, so it is tested before the cast.
      if (property.format == MPV_FORMAT_DOUBLE) emit("mpv:time-pos", *static_cast<const double*>(property.data));
      break;
    case kPauseReplyId:
      // A libmpv flag is an int; the comparison makes it a JSON boolean.
      if (property.format == MPV_FORMAT_FLAG) emit("mpv:pause-changed", *static_cast<const int*>(property.data) != 0);
      break;
    case kDurationReplyId:
      if (property.format == MPV_FORMAT_DOUBLE) emit("mpv:duration", *static_cast<const double*>(property.data));
      break;
    default:
      break;
  }
}

bool forward_event(const mpv_event& event, const EmitFn& emit) {
  switch (event.event_id) {
    case MPV_EVENT_SHUTDOWN:
      return false;
    case MPV_EVENT_END_FILE:
      if (event.data != nullptr)
        emit("mpv:end-file", end_reason_text(static_cast<const mpv_event_end_file*>(event.data)->reason));
      break;
    case MPV_EVENT_FILE_LOADED:
      emit("mpv:file-loaded", Json());
      break;
    case MPV_EVENT_PLAYBACK_RESTART:
      emit("mpv:playback-restart", Json());
      break;
    case MPV_EVENT_PROPERTY_CHANGE:
      if (event.data != nullptr)
        forward_property_change(event.reply_userdata, *static_cast<const mpv_event_property*>(event.data), emit);
      break;
    default:
      break;
  }
  // Ignored events also return true, including the empty event that libmpv returns when a wait
  // times out.
  return true;
}

void emit_quietly(AppHandle& app, const std::string& event, const Json& payload) noexcept {
  // This runs inside libmpv's callback too, and an exception must not pass through its C code.
  try {
    app.emit(event, payload);
  } catch (...) {
  }
}

void mpv_event_loop(AppHandle& app, std::shared_ptr<std::atomic<bool>> running, mpv_handle* handle) {
  const EmitFn emit = [&app](const std::string& event, const Json& payload) { emit_quietly(app, event, payload); };
  while (running->load()) {
    // The timeout lets the loop look at the flag about ten times a second. The event stays valid
    // only until the next wait, so it is forwarded at once.
    const mpv_event* event = mpv_wait_event(handle, 0.1);
    if (event != nullptr && !forward_event(*event, emit)) {
      running->store(false);
      break;
    }
  }
}

}  // namespace tessaline::mpv
