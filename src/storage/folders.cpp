// The user's folder list: one file replaced whole by every save.
#include <filesystem>

#include "filesystem_layout/user_dirs.hpp"
#include "storage/record_file.hpp"
#include "storage/storage_commands.hpp"
#include "storage/storage_lock.hpp"

namespace tessaline::storage {
namespace {

using std::filesystem::path;

// A user with no stored list gets an empty array rather than null. A stored value is returned as
// it is, with no check here that it is an array.
Result<Json> load_folders(const std::string& user) {
  TL_TRY(path folder, filesystem_layout::storage_dir(user));
  TL_TRY(std::optional<Json> value, read_json_file(folder / "folders.json"));
  return value ? std::move(*value) : Json::array();
}

// Nothing is merged: a folder missing from the new value is gone after the save. Success is
// answered with null.
Result<Json> save_folders(const std::string& user, const Json& folders) {
  TL_TRY(path folder, filesystem_layout::storage_dir(user));
  TL_CHECK(write_json_atomic(folder / "folders.json", folders));
  return Json();
}

}  // namespace

void add_folder_commands(CommandRegistry& registry) {
  registry.add_task("load_folders", [](CommandContext& ctx) -> Outcome {
    return run_storage_command(ctx, [](const std::string& user) { return load_folders(user); });
  });
  registry.add_task("save_folders", [](CommandContext& ctx) -> Outcome {
    // Taken before any storage work starts, so a failure here leaves the stored list untouched.
    TL_TRY(const Json* folders, any_json_argument(ctx.args(), "folders"));
    return run_storage_command(ctx, [&](const std::string& user) { return save_folders(user, *folders); });
  });
}

}  // namespace tessaline::storage
