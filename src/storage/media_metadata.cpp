// One file per project holding an object keyed by media id. Every change is a
// read, change and write of the whole file under the storage lock, and under
// "media-metadata.lock" beside the folder against other processes. Reads
// need neither: every write replaces the file whole.
#include <filesystem>

#include "filesystem_layout/user_dirs.hpp"
#include "lib/file_io.hpp"
#include "lib/file_lock.hpp"
#include "lib/identifiers.hpp"
#include "storage/media_metadata_map.hpp"
#include "storage/record_file.hpp"
#include "storage/record_paths.hpp"
#include "storage/storage_commands.hpp"
#include "storage/storage_lock.hpp"

namespace tessaline::storage {
namespace {

using std::filesystem::path;

// The media id is checked before the project id resolves (and creates) the folder.
Result<path> checked_file(const std::string& user, const std::string& project_id, const std::string& media_id) {
  // The media id is a key inside the project's file, not a part of the path, so it needs its own
  // check here.
  TL_CHECK(validate_path_segment(media_id, "media_id"));
  return media_metadata_path(user, project_id);
}

// Held for a change of any map of the user, and for clearing them all.
Result<FileLock> lock_media_maps(const path& folder) {
  // The lock belongs to the folder, not to one project's file, so changes to two projects of the
  // same user also wait for each other.
  auto lock = FileLock::acquire(lock_file_for(folder));
  if (!lock) return fail("Failed to acquire media metadata lock: " + os_error_text(lock.error()));
  // Ownership moves to the caller, whose local variable has to stay in scope until its write or
  // removal is done.
  return std::move(lock).value();
}

// The lock is taken before the map is read. If two processes both read {"a":1} and then added "b"
// and "c" without it, the later write would drop the other's entry.
Result<Json> save_media(const std::string& user, const std::string& project_id, const std::string& media_id,
                        const Json& metadata) {
  TL_TRY(path file, checked_file(user, project_id, media_id));
  TL_TRY(FileLock lock, lock_media_maps(file.parent_path()));
  TL_TRY(Json map, load_media_metadata_map(file));
  // Adds the id or replaces its record whole; old and new fields are not merged. The loader has
  // made sure that `map` is an object, which indexing by a string key needs.
  map[media_id] = metadata;
  TL_CHECK(write_json_atomic(file, map));
  return Json();
}

// An unknown id and an absent file both answer null, and so does an id whose stored record is
// null.
Result<Json> load_media(const std::string& user, const std::string& project_id, const std::string& media_id) {
  TL_TRY(path file, checked_file(user, project_id, media_id));
  TL_TRY(Json map, load_media_metadata_map(file));
  auto it = map.find(media_id);
  return it == map.end() ? Json() : std::move(*it);
}

// The reply holds the records without their ids: {"a":1,"b":2} becomes [1,2]. A project with no
// file gives an empty array.
Result<Json> load_all_media(const std::string& user, const std::string& project_id) {
  TL_TRY(path file, media_metadata_path(user, project_id));
  TL_TRY(Json map, load_media_metadata_map(file));
  Json records = Json::array();
  for (auto& record : map) records.push_back(std::move(record));  // in media-id order
  return records;
}

// Follows the same lock, read, change order as save_media, but drops the file along with its last
// entry, since the loader treats an absent file as an empty map.
Result<Json> delete_media(const std::string& user, const std::string& project_id, const std::string& media_id) {
  TL_TRY(path file, checked_file(user, project_id, media_id));
  TL_TRY(FileLock lock, lock_media_maps(file.parent_path()));
  TL_TRY(Json map, load_media_metadata_map(file));
  // Erasing an id that is not there does nothing and is no error. If other entries remain, the
  // file is still written again with the same content.
  map.erase(media_id);
  if (!map.empty()) {
    TL_CHECK(write_json_atomic(file, map));
    return Json();
  }
  // Reached when the last entry has gone, and also when there was no file to begin with, so
  // absence must not count as a failure.
  auto removed = remove_file_if_present(file);
  if (!removed) return fail("Failed to remove media metadata file: " + os_error_text(removed.error()));
  return Json();
}

// Removes the file without reading it, so this also works on one that load_media_metadata_map
// would refuse as corrupted. The lock keeps a save in another process from reading the old map
// before the removal and writing it back afterwards.
Result<Json> clear_media(const std::string& user, const std::string& project_id) {
  TL_TRY(path file, media_metadata_path(user, project_id));
  TL_TRY(FileLock lock, lock_media_maps(file.parent_path()));
  auto removed = remove_file_if_present(file);
  if (!removed) return fail("Failed to clear media metadata: " + os_error_text(removed.error()));
  return Json();
}

// Covers every project of the user. The lock file lies beside the folder, so removing the folder
// does not take away the lock held during the work.
Result<Json> clear_all_media(const std::string& user) {
  TL_TRY(path folder, filesystem_layout::media_metadata_dir(user));
  TL_TRY(FileLock lock, lock_media_maps(folder));
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  if (ec) return fail("Failed to clear media metadata dir: " + os_error_text(ec));
  // The folder is put back while the lock is still held, so the next holder finds it in place.
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail("Failed to recreate media metadata dir: " + os_error_text(ec));
  return Json();
}

struct ProjectAndMedia {
  std::string project_id;
  std::string media_id;
};

// The project id is read first, so when both are missing the error is about projectId.
Result<ProjectAndMedia> read_ids(const Args& args) {
  TL_TRY(std::string project_id, args.required<std::string>("projectId"));
  TL_TRY(std::string media_id, args.required<std::string>("mediaId"));
  return ProjectAndMedia{std::move(project_id), std::move(media_id)};
}

}  // namespace

// Each handler reads its arguments before it enters run_storage_command, so a request with a bad
// argument fails without touching a file. The lambdas capture those locals by reference and must
// finish before the handler returns.
void add_media_metadata_commands(CommandRegistry& registry) {
  registry.add_task("save_media_metadata", [](CommandContext& ctx) -> Outcome {
    TL_TRY(ProjectAndMedia ids, read_ids(ctx.args()));
    TL_TRY(const Json* metadata, any_json_argument(ctx.args(), "metadata"));
    return run_storage_command(
        ctx, [&](const std::string& user) { return save_media(user, ids.project_id, ids.media_id, *metadata); });
  });
  registry.add_task("load_media_metadata", [](CommandContext& ctx) -> Outcome {
    TL_TRY(ProjectAndMedia ids, read_ids(ctx.args()));
    return run_storage_command(ctx,
                               [&](const std::string& user) { return load_media(user, ids.project_id, ids.media_id); });
  });
  registry.add_task("load_all_media_metadata", [](CommandContext& ctx) -> Outcome {
    TL_TRY(std::string project_id, ctx.args().required<std::string>("projectId"));
    return run_storage_command(ctx, [&](const std::string& user) { return load_all_media(user, project_id); });
  });
  registry.add_task("delete_media_metadata", [](CommandContext& ctx) -> Outcome {
    TL_TRY(ProjectAndMedia ids, read_ids(ctx.args()));
    return run_storage_command(
        ctx, [&](const std::string& user) { return delete_media(user, ids.project_id, ids.media_id); });
  });
  registry.add_task("clear_media_metadata", [](CommandContext& ctx) -> Outcome {
    TL_TRY(std::string project_id, ctx.args().required<std::string>("projectId"));
    return run_storage_command(ctx, [&](const std::string& user) { return clear_media(user, project_id); });
  });
  registry.add_task("clear_all_media_metadata", [](CommandContext& ctx) -> Outcome {
    return run_storage_command(ctx, [](const std::string& user) { return clear_all_media(user); });
  });
}

}  // namespace tessaline::storage
