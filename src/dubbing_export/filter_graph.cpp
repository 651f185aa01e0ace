/*
 * Builds the text of an ffmpeg command that delays, resamples and mixes the takes in one run.
 * Input 0 is a silent track of the timeline's length and the takes follow from input 1, so the
 * graph's labels depend on the order in which the arguments list the inputs.
 */
#include "dubbing_export/filter_graph.hpp"

#include <algorithm>
#include <charconv>

namespace tessaline::dubbing_export {

std::string build_dub_filter_graph(const std::vector<std::uint64_t>& start_ms) {
  std::string graph;
  graph.reserve(start_ms.size() * 96 + 64);
  for (std::size_t i = 0; i < start_ms.size(); ++i) {
    // Take i is input i + 1, after the silent track.
    const std::string n = std::to_string(i + 1);
    graph += "[" + n + ":a]adelay=" + std::to_string(start_ms[i]) +
             ":all=1,aresample=44100,aformat=channel_layouts=stereo[s" + n + "];";
  }
  graph += "[0:a]";
  for (std::size_t i = 0; i < start_ms.size(); ++i) graph += "[s" + std::to_string(i + 1) + "]";
  // The silent track counts as an input: three takes give inputs=4.
  graph += "amix=inputs=" + std::to_string(start_ms.size() + 1) + ":normalize=0:duration=longest[mix]";
  return graph;
}

std::string silent_track_seconds(std::uint64_t total_duration_ms) {
  // The floor keeps an empty timeline from asking for a zero-length track: 0 ms gives "0.001",
  // 1500 ms gives "1.5".
  const double seconds = std::max(static_cast<double>(total_duration_ms) / 1000.0, 0.001);
  char text[64];
  // Unlike printf, to_chars ignores the locale, so the decimal mark is a dot. The largest input
  // has 17 digits before it, well within the buffer.
  auto [end, ec] = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed);
  (void)ec;
  return std::string(text, end);
}

// take_paths and start_ms run in parallel and must have the same length.
std::vector<std::string> single_run_arguments(const std::vector<std::string>& take_paths,
                                              const std::vector<std::uint64_t>& start_ms,
                                              std::uint64_t total_duration_ms, const std::string& output) {
  std::vector<std::string> args{
      "-y", "-f", "lavfi", "-t", silent_track_seconds(total_duration_ms), "-i", "anullsrc=r=44100:cl=stereo"};
  for (const auto& path : take_paths) {
    args.push_back("-i");
    args.push_back(path);
  }
  for (const char* a : {"-filter_complex"}) args.push_back(a);
  args.push_back(build_dub_filter_graph(start_ms));
  for (const char* a : {"-map", "[mix]", "-ar", "44100", "-ac", "2"}) args.push_back(a);
  args.push_back(output);
  return args;
}

}  // namespace tessaline::dubbing_export
