/*
 * Builds a record file's path from the caller's ids: the id that names the file must pass
 * validate_path_segment first, then filesystem_layout gives the folder, and a failure of either
 * step is returned instead of a path.
 */
#include "storage/record_paths.hpp"

#include "filesystem_layout/user_dirs.hpp"
#include "lib/identifiers.hpp"

namespace tessaline::storage {

using std::filesystem::path;

Result<path> project_record_path(const std::string& user_id, const std::string& project_id) {
  TL_TRY(std::string project, validate_path_segment(project_id, "project_id"));
  TL_TRY(path folder, filesystem_layout::projects_dir(user_id));
  // The suffix is joined as text, so a dot in the checked id would stay: "a.b" becomes "a.b.json".
  return folder / (project + ".json");
}

Result<path> media_metadata_path(const std::string& user_id, const std::string& project_id) {
  TL_TRY(std::string project, validate_path_segment(project_id, "project_id"));
  TL_TRY(path folder, filesystem_layout::media_metadata_dir(user_id));
  return folder / (project + ".json");
}

Result<path> word_timing_path(const std::string& user_id, const std::string& project_id, const std::string& job_id) {
  TL_TRY(std::string job, validate_path_segment(job_id, "job_id"));
  TL_TRY(path folder, filesystem_layout::word_timings_dir(user_id, project_id));
  return folder / (job + ".json");
}

}  // namespace tessaline::storage
