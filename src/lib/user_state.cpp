/*
 * Copies the user's id out under its lock, turning a failed lock or an absent user into an error.
 */
#include "lib/user_state.hpp"

namespace tessaline {

Result<std::string> require_current_user(UserState& state) {
  TL_TRY(auto guard, state.user_id.lock(kUserStateLockFailed));
  if (!guard->has_value()) return fail(kNoUserMessage);
  return **guard;
}

}  // namespace tessaline
