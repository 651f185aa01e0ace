/*
 * Runs ffprobe once per question and reads the answer from its JSON output. run_probe builds the
 * shared command line, and each request names the entries it wants and picks the matching field.
 * Each call blocks until the process ends.
 */
#include "media_probe/ffprobe_requests.hpp"

#include <vector>

#include "media/sidecar.hpp"
#include "media_probe/probe_output.hpp"

namespace tessaline::media {
namespace {

Result<std::string> run_probe(const std::string& source, const char* entries) {
  // The "error" level limits standard error to real errors, which run_sidecar puts in its failure
  // text.
  std::vector<std::string> args = {"-v",   "error", "-select_streams", "a:0", "-show_entries", entries, "-of",
                                   "json", source};
  return run_sidecar(locate_ffprobe_sidecar(), "ffprobe", args);
}

}  // namespace

Result<std::optional<std::string>> probe_audio_codec(const std::string& source) {
  TL_TRY(std::string out, run_probe(source, "stream=codec_name"));
  TL_TRY(ProbeFields fields, read_probe_output(out, "codec_name"));
  return std::move(fields.stream_value);
}

Result<std::optional<std::string>> probe_audio_start_time(const std::string& source) {
  TL_TRY(std::string out, run_probe(source, "stream=start_time"));
  TL_TRY(ProbeFields fields, read_probe_output(out, "start_time"));
  return std::move(fields.stream_value);
}

Result<std::uint64_t> probe_source_duration_ms(const std::string& source) {
  // One run asks for both durations, so falling back from the stream to the container needs no
  // second process.
  TL_TRY(std::string out, run_probe(source, "stream=duration:format=duration"));
  TL_TRY(ProbeFields fields, read_probe_output(out, "duration", "duration"));
  return duration_ms_from_probe(fields);
}

}  // namespace tessaline::media
