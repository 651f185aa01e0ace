// Commands over the user's folder layout and the user's source media. None of
// them takes the storage lock.
#include <filesystem>

#include "filesystem_layout/layout_file.hpp"
#include "filesystem_layout/source_path.hpp"
#include "filesystem_layout/user_dirs.hpp"
#include "lib/command_registry.hpp"
#include "lib/file_io.hpp"

namespace tessaline::filesystem_layout {
namespace {

// The user comes from the application's state, not from the request, so a page cannot name another
// user's tree.
Outcome ensure_filesystem_layout(CommandContext& ctx) {
  TL_TRY(std::string user, require_current_user(ctx.app().user_state()));
  return ensure_layout(user);
}

// A folder that is already missing counts as success, so deleting twice does no harm.
Result<void> delete_artifacts(const std::string& user, const std::string& project_id) {
  TL_TRY(std::filesystem::path folder, project_artifacts_dir(user, project_id));
  // Only a definite "missing" ends the work here. If the query itself fails, the removal is still
  // tried and reports its own error.
  auto state = query_file(folder);
  if (state && *state == FileState::Missing) return {};
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  if (ec) return fail("Failed to delete project artifacts: " + os_error_text(ec));
  return {};
}

// The arguments are read first, so a request without a project id fails before the sign-in check.
Outcome delete_project_artifacts(CommandContext& ctx) {
  TL_TRY(std::string project_id, ctx.args().required<std::string>("projectId"));
  TL_TRY(std::string user, require_current_user(ctx.app().user_state()));
  return delete_artifacts(user, project_id);
}

// Works without a signed-in user, as it looks only at the path it is given.
Outcome resolve_source_media_command(CommandContext& ctx) {
  TL_TRY(std::string path, ctx.args().required<std::string>("path"));
  TL_TRY(ResolvedSourceMedia resolved, resolve_source_media(path));
  return Reply::value(resolved.to_json());
}

}  // namespace

// The strings are the names callers use, so changing one breaks its callers.
void register_filesystem_layout_commands(CommandRegistry& registry) {
  registry.add_task("ensure_filesystem_layout", ensure_filesystem_layout);
  registry.add_task("delete_project_artifacts", delete_project_artifacts);
  registry.add_task("resolve_source_media", resolve_source_media_command);
}

}  // namespace tessaline::filesystem_layout
