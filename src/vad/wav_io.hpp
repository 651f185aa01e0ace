#pragma once
// The one WAV shape the native side reads and writes: RIFF/WAVE, PCM,
// 16-bit little-endian, mono, 16 kHz.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "lib/result.hpp"

namespace tessaline::vad {

inline constexpr std::uint32_t kSampleRate = 16000;
// 36 + 2 * n must fit the 32-bit RIFF size.
inline constexpr std::uint64_t kMaxWavSamples = 2147483629ULL;

// Loads the whole file as floats (each sample / 32768). The header and the
// chunk headers are checked before any sample is converted.
Result<std::vector<float>> read_wav_16k_mono(const std::filesystem::path& path);

// Writes the samples as a 44-byte header and 16-bit samples (x * 32767,
// clamped, truncated), replacing the file whole (write_file_atomically).
Result<void> write_wav_16k_mono(const std::filesystem::path& path, std::span<const float> samples);

// The 16-bit value the writer stores for one sample.
std::int16_t wav_sample_from_float(float x);

}  // namespace tessaline::vad
