#pragma once
// The signed-in user, kept by the host for the life of the process.
#include <optional>
#include <string>

#include "lib/poison_lock.hpp"
#include "lib/result.hpp"

namespace tessaline {

inline constexpr const char* kUserStateLockFailed = "Failed to acquire user state lock";
inline constexpr const char* kNoUserMessage = "No user is currently authenticated. Please log in.";

// The signed-in user's id.
struct UserState {
  PoisonableLock<std::optional<std::string>> user_id;
};

// A copy of the signed-in user's id; the lock is released before returning.
Result<std::string> require_current_user(UserState& state);

}  // namespace tessaline
