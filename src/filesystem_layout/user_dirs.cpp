/*
 * Maps a user, and where needed a project and a media item, to folders under the application data
 * folder. A getter calls its parent getter, appends its own names and usually ends in
 * create_folder, so asking for a deep folder also creates the levels above it. The first failure
 * stops the chain and is returned with the message of the level where it occurred. Nothing is
 * remembered between calls, so a folder deleted in the meantime is created again by the next
 * request.
 */
#include "filesystem_layout/user_dirs.hpp"

#include <system_error>

#include "lib/app_dirs.hpp"
#include "lib/file_io.hpp"
#include "lib/identifiers.hpp"

namespace tessaline::filesystem_layout {

using std::filesystem::path;

Result<path> create_folder(path folder, const char* message) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(message + os_error_text(ec));
  // create_directories reports success for a file standing at the path on some versions.
  if (!std::filesystem::is_directory(folder, ec)) {
    // When the query itself succeeded but the answer is no, ec is clear and would describe no
    // error, so not_a_directory takes its place.
    return fail(message + os_error_text(ec ? ec : std::make_error_code(std::errc::not_a_directory)));
  }
  return folder;
}

Result<path> user_root_dir(const std::string& user_id) {
  TL_TRY(path base, app_data_dir());
  // The id becomes part of the path without a check here, so callers must pass one that has
  // already been validated.
  return create_folder(base / "users" / user_id, "Failed to create user dir: ");
}

Result<path> storage_dir(const std::string& user_id) {
  TL_TRY(path parent, user_root_dir(user_id));
  return create_folder(parent / "storage", "Failed to create storage dir: ");
}

Result<path> projects_dir(const std::string& user_id) {
  TL_TRY(path parent, storage_dir(user_id));
  return create_folder(parent / "projects", "Failed to create projects dir: ");
}

Result<path> media_metadata_dir(const std::string& user_id) {
  TL_TRY(path parent, storage_dir(user_id));
  return create_folder(parent / "media-metadata", "Failed to create media metadata dir: ");
}

Result<path> artifacts_dir(const std::string& user_id) {
  TL_TRY(path parent, user_root_dir(user_id));
  return create_folder(parent / "artifacts", "Failed to create artifacts dir: ");
}

Result<path> project_artifacts_dir(const std::string& user_id, const std::string& project_id) {
  // The id is checked before artifacts_dir runs, because that call creates folders; a rejected id
  // therefore leaves the disk untouched.
  TL_TRY(std::string project, validate_path_segment(project_id, "project_id"));
  TL_TRY(path parent, artifacts_dir(user_id));
  // Only the parent exists for certain at this point. The getters below create the project folder
  // as a missing parent of their own folder.
  return parent / project;
}

Result<path> waveforms_dir(const std::string& user_id, const std::string& project_id) {
  TL_TRY(path project, project_artifacts_dir(user_id, project_id));
  return create_folder(project / "waveforms", "Failed to create waveforms dir: ");
}

Result<path> word_timings_dir(const std::string& user_id, const std::string& project_id) {
  TL_TRY(path project, project_artifacts_dir(user_id, project_id));
  return create_folder(project / "word-timings", "Failed to create word-timings dir: ");
}

Result<path> dubbing_dir(const std::string& user_id, const std::string& project_id, const std::string& media_id) {
  // With two bad ids the media id's error is the one reported, because project_artifacts_dir
  // checks the project id only afterwards.
  TL_TRY(std::string media, validate_path_segment(media_id, "media_id"));
  TL_TRY(path project, project_artifacts_dir(user_id, project_id));
  return create_folder(project / "dubbing" / media, "Failed to create dubbing dir: ");
}

Result<path> subtitle_audio_dir(const std::string& user_id, const std::string& project_id,
                                const std::string& media_id) {
  // project_artifacts_dir repeats this check, but by then the media id has been examined. Testing
  // here makes the project id's error win when both are bad.
  TL_CHECK(validate_path_segment(project_id, "project_id"));
  TL_TRY(std::string media, validate_path_segment(media_id, "media_id"));
  TL_TRY(path project, project_artifacts_dir(user_id, project_id));
  return create_folder(project / "subtitles" / media, "Failed to create subtitle audio dir: ");
}

Result<path> legacy_storage_dir() {
  TL_TRY(path base, app_data_dir());
  // This folder lies directly under the data folder, beside "users", so it belongs to no single
  // user.
  return base / "storage";
}

Result<path> legacy_artifacts_dir() {
  TL_TRY(path base, app_data_dir());
  return base / "artifacts";
}

}  // namespace tessaline::filesystem_layout
