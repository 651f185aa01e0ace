// A per-project, per-job cache of transcription word timings.
#include <filesystem>

#include "storage/record_file.hpp"
#include "storage/record_paths.hpp"
#include "storage/storage_commands.hpp"
#include "storage/storage_lock.hpp"

namespace tessaline::storage {
namespace {

using std::filesystem::path;

// Runs with the storage lock held, through run_storage_command. The path is settled before
// anything is written, so a refused job id leaves the files alone. Success is reported as JSON
// null.
Result<Json> save_artifact(const std::string& user, const std::string& project_id, const std::string& job_id,
                           const Json& artifact) {
  TL_TRY(path file, word_timing_path(user, project_id, job_id));
  TL_CHECK(write_json_atomic(file, artifact));
  return Json();
}

// A missing or blank file gives null, the same reply as a stored null; a file that cannot be read
// or parsed is an error.
Result<Json> load_artifact(const std::string& user, const std::string& project_id, const std::string& job_id) {
  TL_TRY(path file, word_timing_path(user, project_id, job_id));
  TL_TRY(std::optional<Json> value, read_json_file(file));
  return value ? std::move(*value) : Json();
}

}  // namespace

void add_word_timing_commands(CommandRegistry& registry) {
  registry.add_task("save_word_timing_artifact", [](CommandContext& ctx) -> Outcome {
    TL_TRY(std::string project_id, ctx.args().required<std::string>("projectId"));
    TL_TRY(std::string job_id, ctx.args().required<std::string>("jobId"));
    TL_TRY(const Json* artifact, any_json_argument(ctx.args(), "artifact"));
    // Capturing by reference is enough, and artifact may point into the arguments, because
    // run_storage_command calls the work before it returns. Missing arguments have already failed
    // by now, without touching the lock.
    return run_storage_command(
        ctx, [&](const std::string& user) { return save_artifact(user, project_id, job_id, *artifact); });
  });
  registry.add_task("load_word_timing_artifact", [](CommandContext& ctx) -> Outcome {
    TL_TRY(std::string project_id, ctx.args().required<std::string>("projectId"));
    TL_TRY(std::string job_id, ctx.args().required<std::string>("jobId"));
    return run_storage_command(ctx, [&](const std::string& user) { return load_artifact(user, project_id, job_id); });
  });
}

}  // namespace tessaline::storage
