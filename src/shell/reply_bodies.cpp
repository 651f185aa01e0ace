#include "shell/reply_bodies.hpp"

#include <array>
#include <cstdio>
#include <random>

namespace tessaline::shell {
namespace {

std::string random_token() {
  std::random_device device;  // the kernel's generator: tokens cannot be guessed from earlier ones
  std::string token;
  std::array<char, 9> hex{};
  for (int i = 0; i < 4; ++i) {
    std::snprintf(hex.data(), hex.size(), "%08x", static_cast<unsigned>(device()));
    token += hex.data();
  }
  return token;
}

}  // namespace

std::string ReplyBodies::hold(Bytes body, Clock::time_point now) {
  drop_lapsed(now);
  std::string token = random_token();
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
  std::erase_if(held_, [now](const auto& entry) { return entry.second.expires <= now; });
}

}  // namespace tessaline::shell
