#pragma once
// The single-run ffmpeg mix: its filter graph and its duration text. The
// export mixes in process instead (see take_mix.hpp); these stay as the
// reference the mixer is checked against.
#include <cstdint>
#include <string>
#include <vector>

namespace tessaline::dubbing_export {

std::string build_dub_filter_graph(const std::vector<std::uint64_t>& start_ms);

// totalDurationMs / 1000, at least 0.001, as the shortest text that reads back the same.
std::string silent_track_seconds(std::uint64_t total_duration_ms);

// The whole single-run command line after the program name.
std::vector<std::string> single_run_arguments(const std::vector<std::string>& take_paths,
                                              const std::vector<std::uint64_t>& start_ms,
                                              std::uint64_t total_duration_ms, const std::string& output);

}  // namespace tessaline::dubbing_export
