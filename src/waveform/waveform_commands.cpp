// generate_waveform, read_waveform_window and delete_waveform.
#include "waveform/waveform_commands.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "audio_extraction/canonical_audio.hpp"
#include "audio_extraction/canonical_audio_paths.hpp"
#include "filesystem_layout/source_path.hpp"
#include "filesystem_layout/user_dirs.hpp"
#include "lib/file_io.hpp"
#include "lib/identifiers.hpp"
#include "lib/unique_fd.hpp"
#include "lib/utf8_text.hpp"
#include "waveform/builder.hpp"
#include "waveform/reuse.hpp"
#include "waveform/waveform_file.hpp"
#include "waveform/window.hpp"

namespace tessaline::waveform {
namespace {

constexpr std::uint16_t kDefaultBucketMs = 50;

// JSON text has to be UTF-8, so a path that is not is answered as an empty string.
std::string path_text(const std::filesystem::path& path) {
  return is_valid_utf8(path.string()) ? path.string() : std::string();
}

// What the read and delete commands share: checked identifiers and the file path made from them.
struct Request {
  std::string user;
  std::string project_id;
  std::string media_id;
  std::filesystem::path waveform;
};

// Missing arguments are reported before a missing user, and both identifiers are checked before
// they become parts of a path.
Result<Request> open_request(CommandContext& ctx) {
  Request r;
  TL_TRY(r.project_id, ctx.args().required<std::string>("projectId"));
  TL_TRY(r.media_id, ctx.args().required<std::string>("mediaId"));
  TL_TRY(r.user, require_current_user(ctx.app().user_state()));
  TL_CHECK(validate_path_segment(r.project_id, "project_id"));
  TL_CHECK(validate_path_segment(r.media_id, "media_id"));
  TL_TRY(r.waveform, waveform_path(r.user, r.project_id, r.media_id));
  return r;
}

// Answers with the waveform's path, either at once from a reusable file or from a blocking job
// that prepares the canonical audio and builds it. Both ways emit a final "ready" event, so a
// listener needs no separate case for reuse.
Outcome generate(CommandContext& ctx) {
  TL_TRY(std::string project_id, ctx.args().required<std::string>("projectId"));
  TL_TRY(std::string media_id, ctx.args().required<std::string>("mediaId"));
  TL_TRY(std::string file_path, ctx.args().required<std::string>("filePath"));
  TL_TRY(std::optional<std::uint16_t> requested, ctx.args().optional<std::uint16_t>("bucketMs"));
  TL_TRY(std::string user, require_current_user(ctx.app().user_state()));
  TL_CHECK(validate_path_segment(project_id, "project_id"));
  TL_CHECK(validate_path_segment(media_id, "media_id"));
  TL_TRY(std::filesystem::path source, filesystem_layout::validate_source_path(file_path));
  if (!is_valid_utf8(source.string())) return fail("File path is not valid UTF-8");
  // Out-of-range requests are pulled to the nearest limit, not refused: 5 becomes 10 and 500
  // becomes 200. Reuse compares the clamped value, so asking for 500 again matches the file built
  // with 200.
  const std::uint16_t bucket_ms = requested ? std::clamp<std::uint16_t>(*requested, 10, 200) : kDefaultBucketMs;
  TL_TRY(std::filesystem::path waveform, waveform_path(user, project_id, media_id));
  TL_TRY(std::filesystem::path canonical_wav, media::canonical_audio_path(user, project_id, media_id));

  AppHandle& app = ctx.app();
  if (is_waveform_reusable(waveform, bucket_ms, source, canonical_wav)) {
    // The reuse check answers only yes or no, so the header is read again here for the duration
    // that the event carries.
    auto fd = open_regular_file(waveform, FinalLink::Refuse);
    if (!fd) return fail("Failed to open existing waveform: " + os_error_text(fd.error()));
    TL_TRY(WaveformHeader header, read_waveform_header(fd->get()));
    app.emit("waveform_progress",
             waveform_progress(media_id, static_cast<double>(header.duration_ms) / 1000.0, "ready"));
    return Result<Json>(Json(path_text(waveform)));
  }
  // Strings and paths are captured by copy, so the job does not lean on this frame's locals. The
  // app is captured by reference and has to outlive the job.
  return ctx.run_blocking_job("Waveform", [&app, user, project_id, media_id, source, waveform, bucket_ms]() {
    // The inner lambda returns a Result, which gives TL_TRY something to return into; the job
    // itself answers with a Reply, converted once below.
    auto built = [&]() -> Result<BuiltWaveform> {
      TL_TRY(std::filesystem::path wav, media::ensure_canonical_audio(user, project_id, media_id, source));
      // Canonical audio has 16 samples per millisecond (16 kHz), so 50 ms makes 800 samples.
      // Widening comes before the product, which reaches 3200 at most.
      return build_waveform_file(wav, waveform, bucket_ms, static_cast<std::uint32_t>(bucket_ms) * 16, media_id,
                                 [&app](const std::string& event, const Json& payload) { app.emit(event, payload); });
    }();
    if (!built) return Reply::error(std::move(built).error());
    app.emit("waveform_progress",
             waveform_progress(media_id, static_cast<double>(built->duration_ms) / 1000.0, "ready"));
    return Reply::value(Json(path_text(built->path)));
  });
}

// The times are read before the shared request, so a missing time is reported ahead of a missing
// project, media or user.
Outcome read_window(CommandContext& ctx) {
  TL_TRY(double start, ctx.args().required<double>("startTime"));
  TL_TRY(double end, ctx.args().required<double>("endTime"));
  TL_TRY(Request r, open_request(ctx));
  TL_TRY(Bytes bytes, read_waveform_window(r.waveform, start, end));
  return Reply::binary(std::move(bytes));
}

// Deleting is repeatable: an absent file gets the same null reply as a deleted one.
Outcome remove(CommandContext& ctx) {
  TL_TRY(Request r, open_request(ctx));
  struct stat st {};
  if (::stat(r.waveform.c_str(), &st) != 0) return Reply::null();
  std::error_code ec;
  // remove also returns false without an error when the file vanished after the stat, so only a
  // set error code counts as failure.
  if (!std::filesystem::remove(r.waveform, ec) && ec)
    return fail("Failed to delete waveform file: " + os_error_text(ec));
  return Reply::null();
}

}  // namespace

// The media identifier is checked here too, so callers that skip their own check still cannot put
// a separator or other refused text into the file name.
Result<std::filesystem::path> waveform_path(const std::string& user_id, const std::string& project_id,
                                            const std::string& media_id) {
  TL_TRY(std::filesystem::path folder, filesystem_layout::waveforms_dir(user_id, project_id));
  TL_TRY(std::string media, validate_path_segment(media_id, "media_id"));
  return folder / (media + ".tlwv");
}

void add_waveform_commands(CommandRegistry& registry) {
  registry.add_task("generate_waveform", generate);
  registry.add_task("read_waveform_window", read_window);
  registry.add_task("delete_waveform", remove);
}

}  // namespace tessaline::waveform
