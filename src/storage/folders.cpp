// The user's folder list: one file replaced whole by every save.
#include <filesystem>

#include "filesystem_layout/user_dirs.hpp"
#include "storage/record_file.hpp"
#include "storage/storage_commands.hpp"
#include "storage/storage_lock.hpp"

namespace tessaline {
namespace {

using std::filesystem::path;

Result<RecordValue> load_folders(const std::string& user) {
  TL_TRY(path folder, storage_dir(user));
  TL_TRY(std::optional<RecordValue> value, read_json_file(folder / "folders.json"));
  return value ? std::move(*value) : RecordValue::array();
}

Result<RecordValue> save_folders(const std::string& user, const RecordValue& folders) {
  TL_TRY(path folder, storage_dir(user));
  TL_CHECK(write_json_atomic(folder / "folders.json", folders));
  return RecordValue();
}

}  // namespace

void add_folder_commands(CommandRegistry& registry) {
  registry.add_task("load_folders", [](CommandContext& ctx) -> Outcome {
    return run_storage_command(ctx, [](const std::string& user) { return load_folders(user); });
  });
  registry.add_task("save_folders", [](CommandContext& ctx) -> Outcome {
    TL_TRY(Json folders, ctx.args().required<Json>("folders"));
    RecordValue value = to_record_value(folders);
    return run_storage_command(ctx, [&](const std::string& user) { return save_folders(user, value); });
  });
}

}  // namespace tessaline
