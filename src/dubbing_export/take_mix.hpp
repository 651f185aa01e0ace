#pragma once
// Linear-time dub mix: each take goes through the same per-take chain as the
// single-run graph (delay on every channel, resample to 44,100 Hz, stereo)
// in process, and its samples are added into the mix buffer at their place.
#include <cstdint>
#include <filesystem>

#include "dubbing_export/mix_buffer.hpp"
#include "lib/result.hpp"

namespace tessaline::dubbing_export {

inline constexpr int kMixRate = 44100;

// The delay in input samples that "adelay=<ms>:all=1" applies at `sample_rate`.
std::int64_t adelay_samples(std::uint64_t start_ms, int sample_rate);

// Where a take's delayed chain can begin without changing its samples: the
// resampler repeats itself every `period` input samples, so all but a short
// lead-in of silence becomes a whole number of output frames.
struct DelaySplit {
  std::int64_t lead_in = 0;         // input samples of silence still fed to the chain
  std::uint64_t output_offset = 0;  // output frames the chain's output is shifted by
};
DelaySplit split_delay(std::int64_t delay_samples, int sample_rate);

Result<void> add_take(const std::filesystem::path& take, std::uint64_t start_ms, MixBuffer& mix);

}  // namespace tessaline::dubbing_export
