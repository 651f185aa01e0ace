/*
 * Derives the WAV path from the ids, creating its folder on the way, and the sidecar path from the
 * WAV path alone.
 */
#include "audio_extraction/canonical_audio_paths.hpp"

#include "filesystem_layout/user_dirs.hpp"
#include "lib/identifiers.hpp"
#include "lib/utf8_text.hpp"

namespace tessaline::media {

Result<std::filesystem::path> canonical_audio_path(const std::string& user_id, const std::string& project_id,
                                                   const std::string& media_id) {
  // Checked before the audio folder is made, so a refused media id creates none.
  TL_TRY(std::string media, validate_path_segment(media_id, "media_id"));
  TL_TRY(std::filesystem::path artifacts, filesystem_layout::project_artifacts_dir(user_id, project_id));
  TL_TRY(std::filesystem::path audio,
         filesystem_layout::create_folder(artifacts / "audio", "Failed to create audio dir: "));
  return audio / (media + ".wav");
}

std::filesystem::path canonical_audio_sidecar_path(const std::filesystem::path& wav_path) {
  std::filesystem::path sidecar = wav_path;
  // Appended, not swapped for the extension: a.wav gives a.wav.meta.json.
  sidecar.replace_filename(to_utf8_lossy(wav_path.filename().native()) + ".meta.json");
  return sidecar;
}

}  // namespace tessaline::media
