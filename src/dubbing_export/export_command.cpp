// export_dubbing_audio: the takes are mixed in process and one ffmpeg run
// adds the silent track of the timeline's length and encodes the file.
#include "dubbing_export/export_command.hpp"

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "dubbing_export/export_paths.hpp"
#include "dubbing_export/filter_graph.hpp"
#include "dubbing_export/mix_buffer.hpp"
#include "dubbing_export/take_mix.hpp"
#include "media/sidecar.hpp"

namespace tessaline {
namespace dubbing_export {

// One entry of the request's "segments" array. The path is still unchecked text here; the command
// turns it into a Take before any work starts.
struct DubExportSegment {
  std::string audio_path;
  std::uint64_t start_ms = 0;
};

}  // namespace dubbing_export

// Must stand ahead of the command below, whose request for a vector of segments uses this
// specialization, and in the namespace of the primary template.
template <>
struct JsonRead<dubbing_export::DubExportSegment> {
  static Result<dubbing_export::DubExportSegment> read(const Json& v) {
    TL_TRY(auto reader, RecordReader::open(v, "DubExportSegment", 2));
    dubbing_export::DubExportSegment segment;
    TL_TRY(segment.audio_path, reader.required<std::string>("audioPath"));
    TL_TRY(segment.start_ms, reader.required<std::uint64_t>("startMs"));
    return segment;
  }
};

namespace dubbing_export {
namespace {

// A segment whose path has passed validate_take_path.
struct Take {
  std::filesystem::path path;
  std::uint64_t start_ms = 0;
};

// Sums the takes into a temporary buffer, then lets ffmpeg read that buffer by its path. The
// buffer's file is removed when `mix` goes out of scope, so `mix` has to live until the ffmpeg run
// has returned.
Result<void> export_mix(const std::vector<Take>& takes, std::uint64_t total_duration_ms,
                        const std::filesystem::path& output) {
  TL_TRY(auto mix, MixBuffer::create(std::filesystem::temp_directory_path()));
  for (const auto& take : takes) TL_CHECK(add_take(take.path, take.start_ms, *mix));
  // The buffer grows in large steps, and ffmpeg reads raw input to the end of the file. Without
  // this cut the unused tail would be encoded as extra silence.
  TL_CHECK(mix->finish());
  // Raw samples carry no header, so the format, rate and channel options before the second input
  // must match what MixBuffer stores. The longer input sets the length: a 10 s timeline with a
  // take ending at 12 s gives a 12 s file. With normalize=0 the levels stay as summed.
  const std::vector<std::string> args{"-y",
                                      "-f",
                                      "lavfi",
                                      "-t",
                                      silent_track_seconds(total_duration_ms),
                                      "-i",
                                      "anullsrc=r=44100:cl=stereo",
                                      "-f",
                                      "f32le",
                                      "-ar",
                                      "44100",
                                      "-ac",
                                      "2",
                                      "-i",
                                      "file:" + mix->path().string(),
                                      "-filter_complex",
                                      "[0:a][1:a]amix=inputs=2:normalize=0:duration=longest[mix]",
                                      "-map",
                                      "[mix]",
                                      "-ar",
                                      "44100",
                                      "-ac",
                                      "2",
                                      "file:" + output.string()};
  TL_CHECK(media::run_sidecar(media::locate_ffmpeg_sidecar(), "ffmpeg", args));
  return {};
}

}  // namespace

void add_export_command(CommandRegistry& registry) {
  registry.add_task("export_dubbing_audio", [](CommandContext& ctx) -> Outcome {
    TL_TRY(auto segments, ctx.args().required<std::vector<DubExportSegment>>("segments"));
    TL_TRY(std::uint64_t total_duration_ms, ctx.args().required<std::uint64_t>("totalDurationMs"));
    TL_TRY(std::string output_path, ctx.args().required<std::string>("outputPath"));
    if (segments.empty()) return fail("No generated dub audio to export");
    // Both kinds of path are checked before the job starts, so a bad request fails without a
    // buffer being created.
    TL_TRY(std::filesystem::path output, validate_export_path(output_path));
    std::vector<Take> takes;
    takes.reserve(segments.size());
    for (const auto& segment : segments) {
      TL_TRY(std::filesystem::path take, validate_take_path(segment.audio_path));
      takes.push_back({std::move(take), segment.start_ms});
    }
    // The job owns its takes and output path, and so does not depend on this handler's locals.
    return ctx.run_blocking_job("Dub export", [takes = std::move(takes), total_duration_ms, output] {
      return reply_from(export_mix(takes, total_duration_ms, output));
    });
  });
}

}  // namespace dubbing_export
}  // namespace tessaline
