/*
 * Declares the build step that turns a canonical WAV into a waveform file, and the payload its
 * progress is reported with. The emitter is passed in, so the caller decides where events go.
 */
#pragma once
// Builds a waveform file from a canonical WAV, reporting progress by audio time.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "lib/json.hpp"
#include "lib/result.hpp"

namespace tessaline::waveform {

using EventEmitter = std::function<void(const std::string& event, const Json& payload)>;

struct BuiltWaveform {
  std::uint64_t duration_ms = 0;
  std::uint32_t bucket_count = 0;
  std::filesystem::path path;
};

Json waveform_progress(const std::string& media_id, double ready_until_sec, const char* status);

// samples_per_bucket has to match bucket_ms: generate passes 16 per millisecond, so 50 ms gives
// 800.
Result<BuiltWaveform> build_waveform_file(const std::filesystem::path& wav, const std::filesystem::path& waveform,
                                          std::uint16_t bucket_ms, std::uint32_t samples_per_bucket,
                                          const std::string& media_id, const EventEmitter& emit);

}  // namespace tessaline::waveform
