// The four commands answered on the calling thread: they must stay short.
#include "lib/command_registry.hpp"
#include "lib/identifiers.hpp"

namespace tessaline {
namespace {

// Settled at compile time: a build for neither Windows nor Apple reports "linux", whatever the
// system really is.
const char* platform_name() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "macos";
#else
  return "linux";
#endif
}

// The id is checked before the lock is taken, so a missing or malformed one returns an error and
// leaves the current user as it was. The guard lives until the return, which keeps the write under
// the lock.
Reply set_current_user(const Args& args, AppHandle& app) {
  auto user_id = args.required<std::string>("userId");
  if (!user_id) return Reply::error(user_id.error());
  auto valid = validate_path_segment(*user_id, "user_id");
  if (!valid) return Reply::error(valid.error());
  auto guard = app.user_state().user_id.lock(kUserStateLockFailed);
  if (!guard) return Reply::error(guard.error());
  **guard = std::move(valid).value();
  return Reply::null();
}

// Takes the same lock as set_current_user and empties the stored id; clearing when no user is set
// succeeds too.
Reply clear_current_user(const Args&, AppHandle& app) {
  auto guard = app.user_state().user_id.lock(kUserStateLockFailed);
  if (!guard) return Reply::error(guard.error());
  (*guard)->reset();
  return Reply::null();
}

}  // namespace

void register_inline_commands(CommandRegistry& registry) {
  registry.add_inline("ping", [](const Args&, AppHandle&) { return Reply::value("pong"); });
  registry.add_inline("get_platform", [](const Args&, AppHandle&) { return Reply::value(platform_name()); });
  registry.add_inline("set_current_user", set_current_user);
  registry.add_inline("clear_current_user", clear_current_user);
}

}  // namespace tessaline
