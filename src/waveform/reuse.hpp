#pragma once
// When an existing waveform file may be served instead of a new build.
#include <cstdint>
#include <filesystem>

namespace tessaline::waveform {

// Yes only for a complete file of this bucket length (version 3, buckets
// and duration recorded) that is at least as new as the source and as the
// canonical WAV when there is one, while the source still has the size and
// time recorded beside the canonical WAV, where they were recorded.
bool is_waveform_reusable(const std::filesystem::path& waveform, std::uint16_t bucket_ms,
                          const std::filesystem::path& source, const std::filesystem::path& canonical_wav);

}  // namespace tessaline::waveform
