#pragma once
// Where a media item's canonical WAV and its sidecar live:
// <artifacts>/<project_id>/audio/<media_id>.wav and <media_id>.wav.meta.json.
#include <filesystem>
#include <string>

#include "lib/result.hpp"

namespace tessaline::media {

// Checks the media id ("media_id") first, then the project id, and creates
// the audio folder with its missing parents.
Result<std::filesystem::path>
canonical_audio_path(const std::string &user_id, const std::string &project_id,
                     const std::string &media_id);

// The sidecar beside a WAV: its file name followed by ".meta.json".
std::filesystem::path
canonical_audio_sidecar_path(const std::filesystem::path &wav_path);

} // namespace tessaline::media
