#pragma once
// The one process-wide storage lock and the common shape of a storage
// command: signed-in user (user-state lock taken and released), then the
// storage lock around the synchronous file work, released before the reply
// is turned into JSON.
#include <utility>
#include <variant>

#include "lib/command.hpp"
#include "lib/poison_lock.hpp"

namespace tessaline::storage {

inline constexpr const char* kStorageLockFailed = "Failed to acquire storage lock";

// Marked broken for good when work escapes it by an exception.
PoisonableLock<std::monostate>& storage_lock();

template <class Work>
auto with_storage_lock(Work&& work) -> decltype(work()) {
  auto guard = storage_lock().lock(kStorageLockFailed);
  if (!guard) return fail(std::move(guard).error());
  return std::forward<Work>(work)();
}

// `work(user_id)` returns the reply value (null for "nothing").
template <class Work>
Outcome run_storage_command(CommandContext& ctx, Work&& work) {
  TL_TRY(std::string user, require_current_user(ctx.app().user_state()));
  Result<Json> result = with_storage_lock([&]() -> Result<Json> { return work(user); });
  if (!result) return Reply::error(std::move(result).error());
  return Reply::value(std::move(result).value());
}

// The same, for work that returns the reply value's JSON text.
template <class Work>
Outcome run_storage_text_command(CommandContext& ctx, Work&& work) {
  TL_TRY(std::string user, require_current_user(ctx.app().user_state()));
  Result<std::string> result = with_storage_lock([&]() -> Result<std::string> { return work(user); });
  if (!result) return Reply::error(std::move(result).error());
  return Reply::json_text(std::move(result).value());
}

// An argument of any JSON type, read in place (a project can be megabytes).
inline Result<const Json*> any_json_argument(const Args& args, std::string_view key) {
  auto it = args.raw().find(key);
  if (it == args.raw().end()) return fail(args.required<Json>(key).error());
  return &*it;
}

}  // namespace tessaline::storage
