#pragma once
// Test media made at run time by Debian's ffmpeg from lavfi sources.
#include <filesystem>
#include <string>
#include <vector>

namespace tessaline::testing {

// Runs ffmpeg with `args` after "-v error -y"; aborts the test on failure.
void make_media(const std::vector<std::string>& args);

// A few seconds of a sine tone; `audio_delay_s` starts the audio stream later
// than the video (AAC adds its own priming delay; ALAC starts exactly there).
// The container follows the name's extension.
std::filesystem::path make_tone_file(const std::filesystem::path& dir, const std::string& name, double seconds,
                                     bool video, double audio_delay_s = 0.0, const std::string& audio_codec = "aac");

}  // namespace tessaline::testing
