/*
 * Runs the collapse of one media item's audio as a background command. The handler gathers the
 * arguments and the current user, and vad_collapse_job checks the path, reads the WAV, detects
 * speech, writes collapsed.wav and describes it in a JSON reply. A failing step ends the job with
 * its error. A recording without speech is a success with an empty reply, and no file is written
 * for it.
 */
#include "vad/collapse_command.hpp"

#include <filesystem>
#include <system_error>

#include "audio_extraction/canonical_audio_paths.hpp"
#include "filesystem_layout/user_dirs.hpp"
#include "lib/file_io.hpp"
#include "lib/utf8_text.hpp"
#include "media/file_digest.hpp"
#include "vad/collapse.hpp"
#include "vad/silero.hpp"
#include "vad/wav_io.hpp"

namespace tessaline::vad {
namespace {

namespace fs = std::filesystem;

// The caller's path must name the media item's canonical WAV; only that file is read.
Result<fs::path> checked_audio_path(const std::string& user_id, const std::string& project_id,
                                    const std::string& media_id, const std::string& audio_file_path) {
  TL_TRY(fs::path expected, media::canonical_audio_path(user_id, project_id, media_id));
  const fs::path given(audio_file_path);
  // Comparing the text first needs no file access, so a missing file at the right path is reported
  // by the WAV reader instead.
  if (given.is_absolute() && given.lexically_normal() == expected.lexically_normal()) return expected;
  std::error_code a, b;
  // The second try resolves links and so needs both files to exist. A relative path is refused
  // even if it leads to the right file.
  const fs::path given_real = fs::canonical(given, a);
  const fs::path expected_real = fs::canonical(expected, b);
  if (!a && !b && given.is_absolute() && given_real == expected_real) return expected;
  return fail("Audio path is not the media item's canonical audio");
}

// Has the same keys as the full reply, so a consumer can read both alike; the empty segment list
// marks that nothing was kept.
Json empty_reply(std::uint64_t original_duration_ms) {
  Json j = Json::object();
  j["audioFilePath"] = "";
  j["sha256"] = "";
  j["sizeBytes"] = 0;
  j["originalDurationMs"] = original_duration_ms;
  j["collapsedDurationMs"] = 0;
  j["segments"] = Json::array();
  return j;
}

}  // namespace

Result<Json> vad_collapse_job(const std::string& user_id, const std::string& project_id, const std::string& media_id,
                              const std::string& audio_file_path) {
  TL_TRY(fs::path audio, checked_audio_path(user_id, project_id, media_id, audio_file_path));
  TL_TRY(std::vector<float> samples, read_wav_16k_mono(audio));
  // Computed now because samples is emptied before the reply is built.
  const std::uint64_t original_ms = samples_to_ms(samples.size());
  TL_TRY(auto speech, detect_speech_segments(samples, kCollapseThreshold, kMinSpeechSamples, kMinSilenceSamples));
  if (speech.empty()) return empty_reply(original_ms);

  // Merging comes before padding so that the gap limit applies to the detected speech. With the
  // order reversed, a gap of 50000 samples would shrink to 34000 and be joined.
  const auto kept = pad_and_merge_segments(merge_close_segments(speech), samples.size());
  CollapsedCopy copy = collapse_audio(samples, kept, kPauseSamples);
  samples = {};

  TL_TRY(fs::path folder, filesystem_layout::subtitle_audio_dir(user_id, project_id, media_id));
  const fs::path target = folder / "collapsed.wav";
  TL_CHECK(write_wav_16k_mono(target, copy.samples));
  // The path goes into the reply as text, so a name that isn't UTF-8 fails the job.
  if (!is_valid_utf8(target.string())) return fail("Collapsed audio path not valid UTF-8");
  const std::uint64_t collapsed_ms = samples_to_ms(copy.samples.size());
  // Hash and size are taken from the file on disk after the write, not from the samples in memory.
  TL_TRY(std::string sha256, media::hash_file_sha256(target));
  std::error_code ec;
  const auto size = fs::file_size(target, ec);
  if (ec) return fail("Failed to read collapsed audio metadata: " + os_error_text(ec));

  Json segments = Json::array();
  for (const auto& s : copy.segments) segments.push_back(s.to_json());
  Json j = Json::object();
  j["audioFilePath"] = target.string();
  j["sha256"] = sha256;
  j["sizeBytes"] = size;
  j["originalDurationMs"] = original_ms;
  j["collapsedDurationMs"] = collapsed_ms;
  j["segments"] = std::move(segments);
  return j;
}

void add_collapse_command(CommandRegistry& registry) {
  registry.add_task("vad_collapse_audio", [](CommandContext& ctx) -> Outcome {
    TL_TRY(std::string project_id, ctx.args().required<std::string>("projectId"));
    TL_TRY(std::string media_id, ctx.args().required<std::string>("mediaId"));
    TL_TRY(std::string audio_file_path, ctx.args().required<std::string>("audioFilePath"));
    // The user comes from the application's state, not from the command's arguments.
    TL_TRY(std::string user, require_current_user(ctx.app().user_state()));
    // The job captures copies of the four strings, so it stays valid after this handler has
    // returned.
    return ctx.run_blocking_job(
        "VAD collapse", [=] { return reply_from(vad_collapse_job(user, project_id, media_id, audio_file_path)); });
  });
}

}  // namespace tessaline::vad
