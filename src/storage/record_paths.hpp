#pragma once
// Record files named after an id: the id followed by ".json".
#include <filesystem>
#include <string>

#include "lib/result.hpp"

namespace tessaline::storage {

// users/<user>/storage/projects/<project_id>.json
Result<std::filesystem::path> project_record_path(const std::string& user_id, const std::string& project_id);
// users/<user>/storage/media-metadata/<project_id>.json
Result<std::filesystem::path> media_metadata_path(const std::string& user_id, const std::string& project_id);
// users/<user>/artifacts/<project_id>/word-timings/<job_id>.json; the job id is checked first.
Result<std::filesystem::path> word_timing_path(const std::string& user_id, const std::string& project_id,
                                               const std::string& job_id);

}  // namespace tessaline::storage
