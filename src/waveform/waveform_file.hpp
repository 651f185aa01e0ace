#pragma once
// The .tlwv waveform file: a 26-byte header, then one level byte per bucket.
#include <cstdint>
#include <span>

#include "lib/result.hpp"

namespace tessaline::waveform {

inline constexpr std::size_t kHeaderSize = 26;
inline constexpr std::uint8_t kVersion = 3;
inline constexpr std::uint32_t kSampleRate = 16000;

struct WaveformHeader {
  std::uint8_t version = 0;
  std::uint64_t duration_ms = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t bucket_ms = 0;
  std::uint32_t bucket_count = 0;
};

// Writes the header at the descriptor's current position.
Result<void> write_waveform_header(int fd, std::uint64_t duration_ms, std::uint32_t sample_rate,
                                   std::uint16_t bucket_ms, std::uint32_t bucket_count);
// Reads 26 bytes at the current position and checks the magic.
Result<WaveformHeader> read_waveform_header(int fd);

// The level byte of one bucket: RMS * 4 * 255, clamped and truncated.
std::uint8_t bucket_level(std::span<const float> samples);

}  // namespace tessaline::waveform
