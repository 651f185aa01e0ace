/*
 * Turns the facts about a canonical WAV into a JSON sidecar and back. On writing, the length comes
 * from the WAV, the start offset from a probe of the source, and the source's size and time from
 * stat; the text then goes out in one atomic write. Reading has two separate paths: one yields the
 * four audio members and reports errors, the other yields the recorded source and turns a failure
 * into none. Both parse through the same duplicate-key check, so a sidecar that repeats a key is
 * refused by either.
 */
#include "audio_extraction/canonical_audio_meta.hpp"

#include <sys/stat.h>

#include <cmath>
#include <set>
#include <vector>

#include "audio_extraction/canonical_audio_paths.hpp"
#include "audio_extraction/wav_duration.hpp"
#include "lib/file_io.hpp"
#include "lib/json_read.hpp"
#include "lib/json_text.hpp"
#include "media_probe/ffprobe_requests.hpp"
#include "media_probe/probe_output.hpp"

namespace tessaline::media {
namespace {

constexpr AtomicWriteMessages kSidecarWriteMessages{
    "Failed to write canonical audio sidecar: ", "Failed to write canonical audio sidecar: ",
    "Failed to write canonical audio sidecar: "};

// Parses JSON text, refusing an object that names one key twice.
Result<Json> parse_without_duplicate_keys(std::string_view text) {
  // One set of names for each object still open, so a key may recur in a nested object without
  // counting as a duplicate.
  std::vector<std::set<std::string>> seen;
  std::string duplicate;
  auto callback = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        seen.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        seen.pop_back();
        break;
      case Json::parse_event_t::key:
        // Only the first repeat is kept, for the message.
        if (!seen.back().insert(parsed.get<std::string>()).second && duplicate.empty()) {
          duplicate = parsed.get<std::string>();
        }
        break;
      default:
        break;
    }
    // True keeps the value just parsed. Parsing runs on after a repeat, so a syntax error later in
    // the text is the one reported.
    return true;
  };
  TL_TRY(Json value, parse_json_text(text, callback));
  if (!duplicate.empty()) return fail("duplicate field `" + duplicate + "`");
  return value;
}

// The start offset in ms: the first audio stream's start time, 0 when it is
// negative, missing, unreadable or not a finite number.
double sync_offset_ms(const std::filesystem::path& source) {
  auto start = probe_audio_start_time(source.string());
  if (!start.ok() || !start->has_value()) return 0.0;
  auto seconds = parse_decimal(**start);
  // Zero, negative and non-finite starts all end here; a start of 1.5 s gives 1500.0.
  if (!seconds || !std::isfinite(*seconds) || !(*seconds > 0)) return 0.0;
  return *seconds * 1000.0;
}

}  // namespace

Json CanonicalAudioMeta::to_json() const {
  Json out = Json::object();
  out["durationMs"] = duration_ms;
  out["syncOffsetMs"] = sync_offset_ms;
  out["sampleRate"] = sample_rate;
  out["channels"] = channels;
  return out;
}

std::optional<RecordedSource> current_source(const std::filesystem::path& source) {
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) return std::nullopt;
  // Seconds are widened to 64 bits before the multiplication; 2 s and 5 ns give 2000000005.
  return RecordedSource{static_cast<std::uint64_t>(st.st_size),
                        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::string sidecar_text(const CanonicalAudioMeta& meta, const std::optional<RecordedSource>& source) {
  Json out = meta.to_json();
  if (source) {
    out["sourceSizeBytes"] = source->size_bytes;
    out["sourceMtimeNs"] = source->mtime_ns;
  }
  return out.dump(2);
}

Result<CanonicalAudioMeta> parse_canonical_audio_meta(std::string_view bytes) {
  TL_TRY(Json value, parse_without_duplicate_keys(bytes));
  TL_TRY(RecordReader reader, RecordReader::open(value, "CanonicalAudioMeta", 4));
  CanonicalAudioMeta meta;
  TL_TRY(meta.duration_ms, reader.required<std::uint64_t>("durationMs"));
  TL_TRY(meta.sync_offset_ms, reader.required<double>("syncOffsetMs"));
  TL_TRY(meta.sample_rate, reader.required<std::uint32_t>("sampleRate"));
  TL_TRY(meta.channels, reader.required<std::uint32_t>("channels"));
  return meta;
}

std::optional<RecordedSource> read_recorded_source(const std::filesystem::path& sidecar) {
  auto bytes = read_file_bytes(sidecar, FinalLink::Refuse);
  if (!bytes) return std::nullopt;
  auto value = parse_without_duplicate_keys(*bytes);
  // The array form that parse_canonical_audio_meta takes has no names, so it counts as no recorded
  // source.
  if (!value || !value->is_object()) return std::nullopt;
  auto size = value->find("sourceSizeBytes");
  auto mtime = value->find("sourceMtimeNs");
  if (size == value->end() || mtime == value->end()) return std::nullopt;
  auto size_value = read_json<std::uint64_t>(*size);
  auto mtime_value = read_json<std::int64_t>(*mtime);
  if (!size_value || !mtime_value) return std::nullopt;
  return RecordedSource{*size_value, *mtime_value};
}

Result<void> write_canonical_audio_sidecar(const std::filesystem::path& wav, const std::filesystem::path& sidecar,
                                           const std::filesystem::path& source) {
  // The sample rate and channel count keep their defaults, 16000 and 1; they are not read from the
  // WAV.
  CanonicalAudioMeta meta;
  TL_TRY(meta.duration_ms, wav_duration_ms(wav));
  meta.sync_offset_ms = sync_offset_ms(source);
  // When stat fails on the source, both source members are left out, and read_recorded_source
  // later gives none for this sidecar.
  return write_file_atomically(sidecar, sidecar_text(meta, current_source(source)), kSidecarWriteMessages);
}

Result<CanonicalAudioMeta> read_canonical_audio_meta(const std::string& user_id, const std::string& project_id,
                                                     const std::string& media_id) {
  TL_TRY(std::filesystem::path wav, canonical_audio_path(user_id, project_id, media_id));
  const std::filesystem::path sidecar = canonical_audio_sidecar_path(wav);
  auto bytes = read_file_bytes(sidecar, FinalLink::Refuse);
  // A parent that is not a folder counts as not found too; other errors keep the system's text.
  if (!bytes && (bytes.error() == std::errc::no_such_file_or_directory || bytes.error() == std::errc::not_a_directory))
    return fail("Canonical audio sidecar not found");
  if (!bytes) return fail("Failed to read canonical audio sidecar: " + os_error_text(bytes.error()));
  auto meta = parse_canonical_audio_meta(*bytes);
  if (!meta) return fail("Failed to parse canonical audio sidecar: " + meta.error());
  return meta;
}

}  // namespace tessaline::media
