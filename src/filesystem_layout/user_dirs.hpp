#pragma once
// The per-user tree under the application data folder. Every getter takes
// the signed-in user's id (already checked when it was stored), obtains its
// parent from the getter above it and, unless noted, creates its folder.
#include <filesystem>
#include <string>

#include "lib/result.hpp"

namespace tessaline::filesystem_layout {

Result<std::filesystem::path> user_root_dir(const std::string& user_id);       // users/<user_id>
Result<std::filesystem::path> storage_dir(const std::string& user_id);         // users/<user_id>/storage
Result<std::filesystem::path> projects_dir(const std::string& user_id);        // .../storage/projects
Result<std::filesystem::path> media_metadata_dir(const std::string& user_id);  // .../storage/media-metadata
Result<std::filesystem::path> artifacts_dir(const std::string& user_id);       // users/<user_id>/artifacts
// .../artifacts/<project_id>; checks the project id and does not create the folder.
Result<std::filesystem::path> project_artifacts_dir(const std::string& user_id, const std::string& project_id);
Result<std::filesystem::path> waveforms_dir(const std::string& user_id, const std::string& project_id);
Result<std::filesystem::path> word_timings_dir(const std::string& user_id, const std::string& project_id);
// Checks the media id, then the project id.
Result<std::filesystem::path> dubbing_dir(const std::string& user_id, const std::string& project_id,
                                          const std::string& media_id);
// Checks the project id, then the media id.
Result<std::filesystem::path> subtitle_audio_dir(const std::string& user_id, const std::string& project_id,
                                                 const std::string& media_id);

// Folders of the layout used before accounts; neither created nor tested.
Result<std::filesystem::path> legacy_storage_dir();
Result<std::filesystem::path> legacy_artifacts_dir();

// Creates `folder` with its missing parents; an existing folder is success.
// Fails with `message` followed by the operating system's text.
Result<std::filesystem::path> create_folder(std::filesystem::path folder, const char* message);

}  // namespace tessaline::filesystem_layout
