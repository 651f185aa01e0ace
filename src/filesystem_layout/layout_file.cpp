/*
 * Brings a user's folder tree to the current layout and records that layout in a small JSON file.
 * The steps run in order and stop at the first failure, with the old media folder removed last,
 * once the new layout is in place. Running it again rewrites the same text and finds nothing left
 * to remove.
 */
#include "filesystem_layout/layout_file.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "filesystem_layout/user_dirs.hpp"
#include "lib/app_dirs.hpp"
#include "lib/file_io.hpp"
#include "lib/json.hpp"

namespace tessaline::filesystem_layout {
namespace {

std::string build_layout_json() {
  Json directories = Json::object();
  for (const char* name : {"proxies", "render", "thumbnails", "waveforms"}) directories[name] = name;
  Json layout = Json::object();
  layout["artifactDirectories"] = std::move(directories);
  layout["layoutVersion"] = 2;
  return layout.dump();
}

// Removes <base>/media: a folder tree (links inside are removed, not
// followed), or a link at that name. A plain file of that name is refused.
Result<void> remove_legacy_media_dir(const std::filesystem::path& media) {
  struct stat st {};
  // stat follows links, so a link whose target is gone also counts as nothing there and stays.
  if (::stat(media.c_str(), &st) != 0) return {};  // nothing there
  const char* message = "Failed to remove legacy media dir: ";
  struct stat own {};
  // lstat looks at the name itself, which tells a link from the folder it points to; only the link
  // is removed then.
  if (::lstat(media.c_str(), &own) != 0) return fail(message + os_error_text(errno));
  std::error_code ec;
  if (S_ISLNK(own.st_mode)) {
    std::filesystem::remove(media, ec);
  } else if (S_ISDIR(own.st_mode)) {
    std::filesystem::remove_all(media, ec);
  } else {
    ec = std::make_error_code(std::errc::not_a_directory);
  }
  if (ec) return fail(message + os_error_text(ec));
  return {};
}

}  // namespace

// Built on the first call and kept until the program ends, so the returned view stays valid.
std::string_view layout_json_text() {
  static const std::string text = build_layout_json();
  return text;
}

Result<void> ensure_layout(const std::string& user_id) {
  // Called for their errors alone; the paths they return are not needed here.
  TL_CHECK(projects_dir(user_id));
  TL_CHECK(media_metadata_dir(user_id));
  TL_CHECK(artifacts_dir(user_id));
  TL_TRY(std::filesystem::path storage, storage_dir(user_id));
  TL_CHECK(write_file_atomically(storage / "layout.json", layout_json_text(), kJsonWriteMessages));
  // The old folder sits directly in the application data folder, so its removal does not depend on
  // which user is signed in.
  TL_TRY(std::filesystem::path base, app_data_dir());
  return remove_legacy_media_dir(base / "media");
}

}  // namespace tessaline::filesystem_layout
