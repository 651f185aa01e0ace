#pragma once
// The audio of a media file decoded to 32-bit float PCM at a rate the caller
// chooses: the whole file or a window of it. Frames are counted on one grid
// from the start of the file, so windows decoded one after another join
// without a seam.
#include <cstdint>
#include <optional>

#include "lib/json_read.hpp"
#include "lib/result.hpp"
#include "media/file_input.hpp"

namespace tessaline::media {

inline constexpr int kMinPcmSampleRate = 8000;
inline constexpr int kMaxPcmSampleRate = 192000;

struct PcmRequest {
  int sample_rate = 48000;
  std::int64_t first_frame = 0;           // at sample_rate, from the start of the file
  std::optional<std::int64_t> end_frame;  // exclusive; none: to the end of the audio
  std::size_t header_bytes = 0;           // left free at the front of the samples for the caller
};

struct PcmAudio {
  int sample_rate = 0;
  int channels = 0;              // 1 for mono sources, else 2
  std::int64_t first_frame = 0;  // of the first sample returned (the request's unless the audio starts later)
  bool reached_end = false;      // the audio ends within the window (or before it)
  std::size_t header_bytes = 0;
  Bytes samples;  // the header's room, then interleaved little-endian floats
  std::int64_t frames() const {
    if (channels == 0) return 0;
    return static_cast<std::int64_t>((samples.size() - header_bytes) / (sizeof(float) * channels));
  }
};

// Decodes the best audio stream of `input`. Fails with "No audio stream in
// media file" when there is none.
Result<PcmAudio> decode_pcm(FileInput& input, const PcmRequest& request);

}  // namespace tessaline::media
