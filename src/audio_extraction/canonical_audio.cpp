/*
 * Keeps one 16 kHz mono WAV per media item and extracts it with ffmpeg when the present one cannot
 * be reused. ensure_canonical_audio takes the lock of that WAV's path, clears leftovers and tests
 * the existing file by age, recorded source and length. If that fails, extraction goes to a
 * temporary file beside the target, directly or through AAC for the listed codecs. The result is
 * measured against the source's duration and renamed into place only when long enough, so an
 * unfinished extraction does not take the WAV's name. The sidecar recording the source is written
 * last.
 */
#include "audio_extraction/canonical_audio.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "audio_extraction/canonical_audio_meta.hpp"
#include "audio_extraction/canonical_audio_paths.hpp"
#include "audio_extraction/wav_duration.hpp"
#include "lib/file_freshness.hpp"
#include "lib/file_io.hpp"
#include "lib/random_id.hpp"
#include "lib/utf8_text.hpp"
#include "media/sidecar.hpp"
#include "media_probe/ffprobe_requests.hpp"

namespace tessaline::media {
namespace {

namespace fs = std::filesystem;

// Keep the 11 equal to the number of names: with fewer names the rest would be null pointers,
// which is_legacy_codec compares as strings.
constexpr std::array<const char*, 11> kLegacyCodecs = {"qdm2",  "qdmc",   "ralf",   "sipr",   "qcelp",   "mace3",
                                                       "mace6", "wmapro", "amr_nb", "amr_wb", "wmavoice"};

// One mutex per WAV path for the life of the process.
std::shared_ptr<std::mutex> wav_lock(const std::string& wav_path) {
  // Guards the map alone and is held just for the lookup, so a long extraction for one path does
  // not hold up callers with another. Entries stay in the map, so later callers for a path get the
  // same mutex.
  static std::mutex registry_mutex;
  static std::unordered_map<std::string, std::shared_ptr<std::mutex>> registry;
  std::lock_guard guard(registry_mutex);
  auto& entry = registry[wav_path];
  if (!entry) entry = std::make_shared<std::mutex>();
  return entry;
}

void remove_quietly(const fs::path& path) { (void)remove_file_if_present(path); }

// Deletes temporary WAVs that an interrupted run left behind: "<name>.tmp.*".
void remove_stale_temporaries(const fs::path& wav) {
  if (!wav.has_parent_path() || !is_valid_utf8(wav.filename().native())) return;
  // For "a.wav" this matches "a.wav.tmp.1234" but not "a.wav" itself. The caller holds the path's
  // lock, so no other extraction of this WAV in this process has a temporary file open here.
  const std::string prefix = wav.filename().native() + ".tmp.";
  std::error_code ec;
  for (fs::directory_iterator it(wav.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().native();
    if (is_valid_utf8(name) && name.rfind(prefix, 0) == 0) remove_quietly(it->path());
  }
}

// A failing or zero duration probe never counts against the WAV.
bool long_enough(std::uint64_t wav_ms, const fs::path& source) {
  auto expected = probe_source_duration_ms(source.string());
  return !expected.ok() || *expected == 0 || wav_ms >= completeness_threshold_ms(*expected);
}

// Goes from cheap to costly: file times, then the recorded source, then the WAV's own length, and
// last a probe of the source. A WAV whose length cannot be read is not reused.
bool reusable(const fs::path& wav, const fs::path& sidecar, const fs::path& source) {
  if (!is_newer_than_source(wav, source)) return false;
  // Times alone miss a relink to an older file; the recorded source settles it
  // when present.
  if (auto recorded = read_recorded_source(sidecar); recorded && recorded != current_source(source)) return false;
  auto wav_ms = wav_duration_ms(wav);
  return wav_ms.ok() && long_enough(*wav_ms, source);
}

std::string incompleteness_message(std::uint64_t got, std::uint64_t expected, const fs::path& source) {
  // Widened to 128 bits so that got * 100 cannot overflow. Expected must not be zero, which the
  // caller has checked. The result is cut down: 58000 of 60000 gives 96.
  const auto percent = static_cast<std::uint64_t>(static_cast<unsigned __int128>(got) * 100 / expected);
  std::string note;
  if (auto codec = probe_audio_codec(source.string()); codec.ok() && codec->has_value() && !(*codec)->empty()) {
    note = " Source audio codec '" + **codec + "' may not be fully supported.";
  }
  return "Audio extraction was incomplete: got " + std::to_string(got) + " of " + std::to_string(expected) + " ms (" +
         std::to_string(percent) + "% of expected)." + note +
         " Try re-encoding the source file (e.g. to MP4/AAC) before generating "
         "subtitles.";
}

// Re-encodes the source to AAC in the temporary folder, then extracts from
// that.
Result<void> extract_through_aac(const std::string& codec, const fs::path& source, const std::string& output) {
  std::error_code ec;
  fs::path temp_dir = fs::temp_directory_path(ec);
  if (ec) temp_dir = "/tmp";
  // The random part keeps extractions running at the same time from sharing a file.
  const fs::path intermediate = temp_dir / ("tessaline-legacy-audio-" + codec + "-" + random_uuid_v4() + ".m4a");
  if (!is_valid_utf8(intermediate.native())) return fail("Temp path is not valid UTF-8");
  const std::string failed = "Legacy audio re-encode failed (codec " + codec + "): ";
  // The flags let ffmpeg carry on past damaged data and build timestamps anew where the source's
  // are missing or unusable.
  auto encoded = run_sidecar(locate_ffmpeg_sidecar(), "ffmpeg",
                             {"-y", "-err_detect", "ignore_err", "-fflags", "+genpts+igndts", "-i", source.string(),
                              "-vn", "-c:a", "aac", "-b:a", "192k", intermediate.string()},
                             failed);
  if (!encoded) {
    remove_quietly(intermediate);
    return fail(std::move(encoded).error());
  }
  struct stat st {};
  if (::stat(intermediate.c_str(), &st) != 0) {
    return fail("Legacy audio re-encode output missing (codec " + codec + "): " + os_error_text(errno));
  }
  if (st.st_size == 0) {
    remove_quietly(intermediate);
    return fail("Legacy audio re-encode produced empty output (codec " + codec + ")");
  }
  // The result is kept in a variable so that the intermediate file is removed on success and
  // failure alike.
  auto extracted = extract_canonical_wav(intermediate.string(), output);
  remove_quietly(intermediate);
  return extracted;
}

// When the codec cannot be probed or the source reports none, extraction goes the direct way and
// ffmpeg's own error, if any, is what the caller sees.
Result<void> extract_into(const fs::path& source, const fs::path& temporary) {
  auto codec = probe_audio_codec(source.string());
  if (codec.ok() && codec->has_value() && is_legacy_codec(**codec)) {
    return extract_through_aac(**codec, source, temporary.string());
  }
  return extract_canonical_wav(source.string(), temporary.string());
}

Result<fs::path> extract_fresh(const fs::path& wav, const fs::path& sidecar, const fs::path& source) {
  if (!is_valid_utf8(wav.native())) return fail("Audio path is not valid UTF-8");
  if (!wav.has_parent_path()) return fail("Canonical audio path has no parent dir");
  if (!wav.has_filename() || !is_valid_utf8(wav.filename().native())) {
    return fail("Canonical audio path has no file name");
  }
  // In the target's own folder, so that the final rename stays on one filesystem. The ".tmp." part
  // must match the prefix in remove_stale_temporaries, or files left by an interrupted run would
  // pile up.
  const fs::path temporary = wav.parent_path() / (wav.filename().native() + ".tmp." + random_uuid_v4());
  if (!is_valid_utf8(temporary.native())) return fail("Temp audio path is not valid UTF-8");

  // The source's duration does not depend on the extraction: probe it while ffmpeg runs.
  auto expected_duration =
      std::async(std::launch::async, [&source] { return probe_source_duration_ms(source.string()); });
  // Returning early here still waits for the probe: a future from std::async blocks in its
  // destructor until the task ends, so the captured reference to source stays valid.
  if (auto extracted = extract_into(source, temporary); !extracted) {
    remove_quietly(temporary);
    return fail(std::move(extracted).error());
  }
  auto got = wav_duration_ms(temporary);
  if (!got) {
    remove_quietly(temporary);
    return fail(std::move(got).error());
  }
  auto expected = expected_duration.get();
  // A failed or zero probe lets the WAV through, as in long_enough. For a source of 60000 ms the
  // threshold is 58200, so 58199 ms is refused and 58200 accepted.
  if (expected.ok() && *expected > 0 && *got < completeness_threshold_ms(*expected)) {
    std::string message = incompleteness_message(*got, *expected, source);
    remove_quietly(temporary);
    return fail(std::move(message));
  }
  // The sidecar follows the move so that it does not describe a WAV that never arrived. Failing to
  // write it is not an error: the next call that reuses the WAV tries again if it is missing.
  TL_CHECK(move_into_place(temporary, wav));
  (void)write_canonical_audio_sidecar(wav, sidecar, source);
  return wav;
}

std::error_code rename_file(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return {errno, std::generic_category()};
  return {};
}

}  // namespace

// 97% of the source's length, cut down to whole milliseconds: 1001 ms gives 970.97, so 970. A
// source of 0 gives 0, which any WAV meets.
std::uint64_t completeness_threshold_ms(std::uint64_t source_ms) {
  const double threshold = static_cast<double>(source_ms) * 0.97;
  if (!(threshold > 0)) return 0;
  if (threshold >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(threshold);
}

bool is_legacy_codec(const std::string& codec) {
  for (const char* legacy : kLegacyCodecs) {
    if (codec == legacy) return true;
  }
  return false;
}

// The format is named with "-f wav" because the temporary output ends in a random id, from which
// ffmpeg could not tell it. "-y" keeps it from asking before it overwrites.
Result<void> extract_canonical_wav(const std::string& input, const std::string& output) {
  auto run =
      run_sidecar(locate_ffmpeg_sidecar(), "ffmpeg",
                  {"-y", "-i", input, "-vn", "-acodec", "pcm_s16le", "-ar", "16000", "-ac", "1", "-f", "wav", output});
  if (!run) return fail(std::move(run).error());
  return {};
}

// Tries five times with 80 ms between tries, at most 320 ms of waiting. Only then is the target
// unlinked and one last rename made, so an existing WAV stays in place during the retries. If that
// fails too, the temporary file is removed and the message carries both errors. The rename step is
// a parameter, so a caller can supply another.
Result<void> move_into_place(const fs::path& temporary, const fs::path& target, const RenameFile& rename) {
  constexpr int kAttempts = 5;
  std::error_code last;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    last = rename(temporary, target);
    if (!last) return {};
    if (attempt < kAttempts) std::this_thread::sleep_for(std::chrono::milliseconds(80));
  }
  (void)::unlink(target.c_str());
  std::error_code final_error = rename(temporary, target);
  if (!final_error) return {};
  remove_quietly(temporary);
  return fail("Failed to move canonical audio into place (prior error: " + os_error_text(last) +
              "): " + os_error_text(final_error));
}

Result<void> move_into_place(const fs::path& temporary, const fs::path& target) {
  return move_into_place(temporary, target, rename_file);
}

Result<fs::path> ensure_canonical_audio(const std::string& user_id, const std::string& project_id,
                                        const std::string& media_id, const fs::path& source) {
  TL_TRY(fs::path wav, canonical_audio_path(user_id, project_id, media_id));
  const fs::path sidecar = canonical_audio_sidecar_path(wav);
  // Held through both the check and the extraction: a second caller for the same WAV waits, then
  // finds the finished file and reuses it instead of running ffmpeg again. Declared before the
  // guard so that the mutex outlives it.
  std::shared_ptr<std::mutex> lock = wav_lock(wav.native());
  std::lock_guard guard(*lock);

  remove_stale_temporaries(wav);
  if (reusable(wav, sidecar, source)) {
    // A reusable WAV without a sidecar gets one now, so that later calls can also compare the
    // recorded source.
    if (!modified_at(sidecar)) (void)write_canonical_audio_sidecar(wav, sidecar, source);
    return wav;
  }
  return extract_fresh(wav, sidecar, source);
}

}  // namespace tessaline::media
