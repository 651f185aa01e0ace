// One record file per project, stored and returned without looking inside.
#include <filesystem>

#include "filesystem_layout/user_dirs.hpp"
#include "lib/file_io.hpp"
#include "lib/json_view.hpp"
#include "storage/project_listing.hpp"
#include "storage/record_file.hpp"
#include "storage/record_paths.hpp"
#include "storage/storage_commands.hpp"
#include "storage/storage_lock.hpp"

namespace tessaline::storage {
namespace {

using std::filesystem::path;

// Used when the argument was read as a document tree; save_project_view is its counterpart for the
// fast reader. Either one replaces the earlier record whole and answers null.
Result<Json> save_project(const std::string& user, const std::string& project_id, const Json& project) {
  TL_TRY(path file, project_record_path(user, project_id));
  TL_CHECK(write_json_atomic(file, project));
  return Json();
}

// A project argument read fast goes to the file with no document tree.
Result<Json> save_project_view(const std::string& user, const std::string& project_id, const JsonView& project) {
  // Only the way the value is written differs from save_project. `project` is a view, so the
  // parsed arguments behind it must stay alive until the write is done.
  TL_TRY(path file, project_record_path(user, project_id));
  TL_CHECK(write_record_text(file, project));
  return Json();
}

// Returns JSON text rather than a Json value, so the record can go into the reply without a tree
// being built here.
Result<std::string> load_project(const std::string& user, const std::string& project_id) {
  TL_TRY(path file, project_record_path(user, project_id));
  TL_TRY(std::optional<std::string> text, read_record_text(file));
  // No stored text is answered with the JSON literal null, spelled out because the caller expects
  // text.
  return text ? std::move(*text) : std::string("null");
}

// Joins the record texts into one array. The order is that of the directory, which is unspecified,
// so callers can't rely on it.
Result<std::string> load_all_projects(const std::string& user) {
  std::string records = "[";
  TL_CHECK(for_each_project_record(user, [&](std::string&& text) {
    // A size of 1 means only the opening bracket is there. Records {} and [1] give "[{}", then
    // "[{},[1]", and the closing bracket ends it; no records give "[]".
    if (records.size() > 1) records.push_back(',');
    records += text;
  }));
  records.push_back(']');
  return records;
}

Result<Json> delete_project(const std::string& user, const std::string& project_id) {
  TL_TRY(path file, project_record_path(user, project_id));
  auto removed = remove_file_if_present(file);  // a missing record is no error
  if (!removed) return fail("Failed to delete project record: " + os_error_text(removed.error()));
  return Json();
}

// Removes everything in the folder, including files that the listing passes over. The folder is
// then made again, because opening a missing one is an error in for_each_project_file.
Result<Json> clear_projects(const std::string& user) {
  TL_TRY(path folder, filesystem_layout::projects_dir(user));
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  if (ec) return fail("Failed to clear project records: " + os_error_text(ec));
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail("Failed to recreate projects dir: " + os_error_text(ec));
  return Json();
}

}  // namespace

// Shared by the full listing and the summaries. `visit` gets a reference to the iterator's own
// path, which is valid only during the call, so a visitor that keeps it has to copy it.
Result<void> for_each_project_file(const std::string& user,
                                   const std::function<Result<void>(const std::filesystem::path&)>& visit) {
  TL_TRY(path folder, filesystem_layout::projects_dir(user));
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return fail("Failed to read projects dir: " + os_error_text(ec));
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // Only "<name>.json": not .json.tmp, not .JSON, not a bare ".json".
    const path& entry = it->path();
    // The name "a.json" passes, while "a.json.tmp" has the extension ".tmp" and is skipped.
    if (entry.extension() != ".json" || entry.stem().empty()) continue;
    TL_CHECK(visit(entry));
  }
  // A failed step leaves the iterator at its end, which looks like a finished folder. Without this
  // check a partial listing would pass for a complete one.
  if (ec) return fail("Failed to read project entry: " + os_error_text(ec));
  return {};
}

// Adapts the path walk to record texts. A file without text is skipped here, which also keeps
// load_all_projects from writing two commas in a row.
Result<void> for_each_project_record(const std::string& user, const std::function<void(std::string&&)>& visit) {
  return for_each_project_file(user, [&](const path& entry) -> Result<void> {
    TL_TRY(std::optional<std::string> text, read_record_text(entry));
    if (text) visit(std::move(*text));
    return {};
  });
}

void add_project_record_commands(CommandRegistry& registry) {
  registry.add_task("save_project_record", [](CommandContext& ctx) -> Outcome {
    TL_TRY(std::string project_id, ctx.args().required<std::string>("projectId"));
    // When the arguments were parsed by the fast reader, the project is found as a view and
    // written from there. Otherwise the code below takes it from the tree.
    if (auto root = ctx.args().fast_root()) {
      auto project = root->find("project");
      // The ordinary lookup is asked for the same key just to get its error for the missing
      // argument.
      if (!project) return Reply::error(ctx.args().required<Json>("project").error());
      return run_storage_command(
          ctx, [&](const std::string& user) { return save_project_view(user, project_id, *project); });
    }
    TL_TRY(const Json* project, any_json_argument(ctx.args(), "project"));
    return run_storage_command(ctx, [&](const std::string& user) { return save_project(user, project_id, *project); });
  });
  registry.add_task("load_project_record", [](CommandContext& ctx) -> Outcome {
    TL_TRY(std::string project_id, ctx.args().required<std::string>("projectId"));
    // The text variant is used because load_project already returns finished JSON, which must not
    // be encoded again as a string.
    return run_storage_text_command(ctx, [&](const std::string& user) { return load_project(user, project_id); });
  });
  registry.add_task("load_all_project_records", [](CommandContext& ctx) -> Outcome {
    return run_storage_text_command(ctx, [](const std::string& user) { return load_all_projects(user); });
  });
  registry.add_task("delete_project_record", [](CommandContext& ctx) -> Outcome {
    TL_TRY(std::string project_id, ctx.args().required<std::string>("projectId"));
    return run_storage_command(ctx, [&](const std::string& user) { return delete_project(user, project_id); });
  });
  registry.add_task("clear_project_records", [](CommandContext& ctx) -> Outcome {
    return run_storage_command(ctx, [](const std::string& user) { return clear_projects(user); });
  });
}

}  // namespace tessaline::storage
