#pragma once
// The canonical WAV's sidecar: its duration and the source's audio start
// offset, plus the size and time of the source it was made from.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "lib/json.hpp"
#include "lib/result.hpp"

namespace tessaline::media {

struct CanonicalAudioMeta {
  std::uint64_t duration_ms = 0;
  double sync_offset_ms = 0.0;
  std::uint32_t sample_rate = 16000;
  std::uint32_t channels = 1;
  Json to_json() const; // the four members, in order
};

// The source a WAV was made from, as recorded in its sidecar.
struct RecordedSource {
  std::uint64_t size_bytes = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const RecordedSource &) const = default;
};

// The size and last-write time of `source`; none when it cannot be read.
std::optional<RecordedSource>
current_source(const std::filesystem::path &source);

// The sidecar's bytes: pretty JSON, two-blank indent, no final line break;
// the recorded source's two members follow the four when given.
std::string sidecar_text(const CanonicalAudioMeta &meta,
                         const std::optional<RecordedSource> &source);

// Reads sidecar bytes: an object (four keys in any order, others skipped, no
// key twice) or an array of the four values. The error is the JSON reader's
// message.
Result<CanonicalAudioMeta> parse_canonical_audio_meta(std::string_view bytes);

// The recorded source of a sidecar file; none when the file is missing,
// unreadable or does not carry both members.
std::optional<RecordedSource>
read_recorded_source(const std::filesystem::path &sidecar);

// Measures the WAV, probes the source's start time and writes the sidecar
// with the crash-safe writer.
Result<void> write_canonical_audio_sidecar(const std::filesystem::path &wav,
                                           const std::filesystem::path &sidecar,
                                           const std::filesystem::path &source);

// The sidecar of a media item's canonical WAV. Creates the audio folder.
Result<CanonicalAudioMeta>
read_canonical_audio_meta(const std::string &user_id,
                          const std::string &project_id,
                          const std::string &media_id);

} // namespace tessaline::media
