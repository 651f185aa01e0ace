// Moves what the layout before accounts kept in <base>/storage and
// <base>/artifacts into the signed-in user's folders.
#include <sys/stat.h>

#include <filesystem>

#include "filesystem_layout/user_dirs.hpp"
#include "lib/file_io.hpp"
#include "storage/storage_commands.hpp"
#include "storage/storage_lock.hpp"

namespace tessaline::storage {
namespace {

using std::filesystem::path;

// A legacy folder takes part when it is a folder itself (a link in its place
// could lead anywhere: its files are not the user's to move), can be listed
// and is not empty.
bool takes_part(const path& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return false;
  return it != std::filesystem::directory_iterator();
}

// A path in double quotes, with \ " ' escaped and tab, line feed, carriage return as \t \n \r.
std::string quoted(const path& p) {
  std::string out = "\"";
  for (char c : p.string()) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\'':
        out += "\\'";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

bool exists_without_following(const path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// Moves each top-level entry of `source` into `destination` by renaming it.
// An entry whose name the destination already holds is skipped and stays in
// `source`. Returns whether every entry was moved.
Result<bool> move_dir_entries(const path& source, const path& destination) {
  if (query_file(source).value_or(FileState::Missing) != FileState::Present) return true;
  std::error_code ec;
  std::filesystem::create_directories(destination, ec);
  if (ec) return fail("Failed to create destination dir: " + os_error_text(ec));
  std::filesystem::directory_iterator it(source, ec);
  if (ec) return fail("Failed to read source dir: " + os_error_text(ec));
  bool all_moved = true;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const path from = it->path();
    const path to = destination / from.filename();
    if (exists_without_following(to)) {
      all_moved = false;
      continue;
    }
    std::filesystem::rename(from, to, ec);
    if (ec) return fail("Failed to move " + quoted(from) + " to " + quoted(to) + ": " + os_error_text(ec));
  }
  if (ec) return fail("Failed to read dir entry: " + os_error_text(ec));
  return all_moved;
}

// Moves the entries, then removes the legacy folder once it is empty. A folder
// that still holds skipped entries is kept, so nothing of the user's is lost.
Result<void> migrate_folder(const path& legacy, const path& destination) {
  TL_TRY(bool all_moved, move_dir_entries(legacy, destination));
  if (all_moved) {
    std::error_code ignored;
    std::filesystem::remove(legacy, ignored);  // only an empty folder goes
  }
  return {};
}

Result<Json> migrate(const std::string& user) {
  TL_TRY(path legacy_storage, filesystem_layout::legacy_storage_dir());
  TL_TRY(path legacy_artifacts, filesystem_layout::legacy_artifacts_dir());
  const bool storage_part = takes_part(legacy_storage);
  const bool artifacts_part = takes_part(legacy_artifacts);
  if (!storage_part && !artifacts_part) return Json(false);
  TL_TRY(path user_storage, filesystem_layout::storage_dir(user));
  TL_TRY(path user_artifacts, filesystem_layout::artifacts_dir(user));
  if (storage_part) TL_CHECK(migrate_folder(legacy_storage, user_storage));
  if (artifacts_part) TL_CHECK(migrate_folder(legacy_artifacts, user_artifacts));
  return Json(true);
}

}  // namespace

void add_legacy_migration_commands(CommandRegistry& registry) {
  registry.add_task("migrate_legacy_storage_to_user", [](CommandContext& ctx) -> Outcome {
    return run_storage_command(ctx, [](const std::string& user) { return migrate(user); });
  });
}

}  // namespace tessaline::storage
