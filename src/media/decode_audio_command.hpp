#pragma once
// decode_audio_window {filePath | assetPath, sampleRate, startTime?, endTime?}:
// the audio of a local media file, or of one of the interface's own files,
// decoded to PCM at sampleRate over [startTime, endTime) seconds (the whole
// file when neither is given). Answered as a raw body: a 24-byte header of
// little-endian fields, then the frames as interleaved 32-bit floats.
//
//   offset 0   u32  sample rate
//   offset 4   u32  channels (1 or 2)
//   offset 8   u32  frames in the body
//   offset 12  u32  flags: bit 0 set when the audio ends within the window
//   offset 16  f64  index of the first frame, at the sample rate, from the
//                   file's start (startTime's frame unless the audio starts later)
#include <cstddef>

#include "lib/command.hpp"

namespace tessaline::media {

inline constexpr std::size_t kPcmHeaderBytes = 24;

Outcome decode_audio_window_command(CommandContext& ctx);

}  // namespace tessaline::media
