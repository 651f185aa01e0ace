/*
 * Answers two commands about the WAV kept for a project's media: one makes sure it exists and
 * describes it, the other reads its stored metadata. Both check their arguments and the signed-in
 * user first, then hand the slow work to a blocking job. A failure at any step becomes the error
 * reply, and no partial result is sent.
 */
#include "audio_extraction/audio_preparation_commands.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "audio_extraction/canonical_audio.hpp"
#include "audio_extraction/canonical_audio_meta.hpp"
#include "filesystem_layout/source_path.hpp"
#include "lib/file_io.hpp"
#include "lib/user_state.hpp"
#include "lib/utf8_text.hpp"
#include "media/file_digest.hpp"
#include "media_probe/ffprobe_requests.hpp"

namespace tessaline::media {
namespace {

// Gets the WAV, whether reused or newly extracted, before describing it. Hash and size come from
// the WAV, but the duration is probed from the source, so the two lengths can differ slightly.
Result<Json> preprocess_audio_job(const std::string& user, const std::string& project_id, const std::string& media_id,
                                  const std::filesystem::path& source) {
  TL_TRY(std::filesystem::path wav, ensure_canonical_audio(user, project_id, media_id, source));
  // The path goes into the JSON reply, which has to be UTF-8, so it is checked before the file is
  // hashed.
  if (!is_valid_utf8(wav.native())) return fail("Audio path is not valid UTF-8");
  struct stat st {};
  if (::stat(wav.c_str(), &st) != 0) return fail("Failed to read output file metadata: " + os_error_text(errno));
  TL_TRY(std::string digest, hash_file_sha256(wav));
  TL_TRY(std::uint64_t source_ms, probe_source_duration_ms(source.string()));
  Json out = Json::object();
  out["audioFilePath"] = wav.string();
  out["audioDurationMs"] = source_ms;
  out["audioSha256"] = digest;
  out["audioSizeBytes"] = static_cast<std::uint64_t>(st.st_size);
  return out;
}

}  // namespace

Outcome preprocess_subtitle_audio_command(CommandContext& ctx) {
  TL_TRY(std::string project_id, ctx.args().required<std::string>("projectId"));
  TL_TRY(std::string media_id, ctx.args().required<std::string>("mediaId"));
  TL_TRY(std::string file_path, ctx.args().required<std::string>("filePath"));
  TL_TRY(std::string user, require_current_user(ctx.app().user_state()));
  TL_TRY(std::filesystem::path source, filesystem_layout::validate_source_path(file_path));
  if (!is_valid_utf8(source.native())) return Reply::error("File path is not valid UTF-8");
  // The job owns its strings and path by move, so it refers to nothing in this call's frame. The
  // source path was validated above, so a bad one fails before a job is started.
  return ctx.run_blocking_job("Preprocessing", [user = std::move(user), project_id = std::move(project_id),
                                                media_id = std::move(media_id), source = std::move(source)] {
    return reply_from(preprocess_audio_job(user, project_id, media_id, source));
  });
}

Outcome get_canonical_audio_meta_command(CommandContext& ctx) {
  TL_TRY(std::string project_id, ctx.args().required<std::string>("projectId"));
  TL_TRY(std::string media_id, ctx.args().required<std::string>("mediaId"));
  TL_TRY(std::string user, require_current_user(ctx.app().user_state()));
  return ctx.run_blocking_job(
      "Canonical audio meta",
      [user = std::move(user), project_id = std::move(project_id), media_id = std::move(media_id)]() -> Reply {
        auto meta = read_canonical_audio_meta(user, project_id, media_id);
        if (!meta) return Reply::error(std::move(meta).error());
        return Reply::value(meta->to_json());
      });
}

}  // namespace tessaline::media
