#pragma once
// The in-process video decoder: one open session per process, decoding
// forward between nearby requests and seeking otherwise.
#include <cstdint>
#include <memory>
#include <string>

#include "lib/json_read.hpp"
#include "renderer/av_util.hpp"
#include "renderer/render_state.hpp"

namespace tessaline::renderer {

struct SessionIdentity {
  std::string path;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t fps_millis = 1;
  bool operator==(const SessionIdentity&) const = default;
};

// Requests at most this many frames ahead are reached by decoding forward.
inline constexpr std::int64_t kMaxForwardFrames = 180;

// The RGBA pixels (width * height * 4) of frame `index`, counted at
// fps_millis / 1000 from the video stream's start. Holds the session lock throughout.
Result<Bytes> decode_frame_native(DecoderState& state, const SessionIdentity& identity, std::int64_t index);

// Closes the session, if any.
void close_decoder_session(DecoderState& state);

// Where the session's next frame stands; for tests of the seek rule.
struct SessionPosition {
  std::int64_t next_index = 0;
  std::uint64_t seeks = 0;  // seeks done since the session opened
};
std::optional<SessionPosition> decoder_session_position(DecoderState& state);

}  // namespace tessaline::renderer
