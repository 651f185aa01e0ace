#pragma once
// The ffmpeg and ffprobe programs: where they are found and how one run is
// started, captured and judged.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

namespace tessaline::media {

// The program text for `name` ("ffmpeg" or "ffprobe"): the full path of an
// entry beside the running executable, else the bare name, which PATH
// resolves when a run starts. Never fails; nothing is cached.
std::string locate_sidecar(std::string_view name);
std::string locate_ffmpeg_sidecar();
std::string locate_ffprobe_sidecar();

// The lookups with the executable's folder given; nullopt stands for an
// executable whose path cannot be found.
std::string locate_ffmpeg_sidecar_in(const std::optional<std::filesystem::path>& exe_dir);
std::string locate_ffprobe_sidecar_in(const std::optional<std::filesystem::path>& exe_dir);

// Runs `program` with `args` (each one argument), stdin from /dev/null and
// both output pipes drained, and waits for it without a time limit.
// Gives the whole standard output when the exit status is 0. Fails with
// "<display> not found: <system text>" when it cannot be started, and with
// `exit_failure_text` (default "<display> exited with error: ") followed by
// the whole standard error, lossily decoded and untrimmed, otherwise.
Result<std::string> run_sidecar(const std::string& program, std::string_view display_name,
                                const std::vector<std::string>& args,
                                const std::optional<std::string>& exit_failure_text = std::nullopt);

}  // namespace tessaline::media
