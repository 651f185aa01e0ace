/*
 * Keeps bodies in a map by random token; expiry is checked only when hold or claim runs, so an
 * unclaimed body keeps its memory until then.
 */
#include "shell/reply_bodies.hpp"

#include "lib/random_id.hpp"

namespace tessaline::shell {

std::string ReplyBodies::hold(Bytes body, Clock::time_point now) {
  drop_lapsed(now);
  std::string token = random_hex(16);
  held_.insert_or_assign(token, Held{std::move(body), now + kLifetime});
  return token;
}

std::optional<Bytes> ReplyBodies::claim(std::string_view token, Clock::time_point now) {
  drop_lapsed(now);
  auto it = held_.find(token);
  if (it == held_.end()) return std::nullopt;
  Bytes body = std::move(it->second.body);
  held_.erase(it);
  return body;
}

void ReplyBodies::drop_lapsed(Clock::time_point now) {
  // Held at 0 s, a body is gone at exactly 30 s.
  std::erase_if(held_, [now](const auto& entry) { return entry.second.expires <= now; });
}

}  // namespace tessaline::shell
