#pragma once
// Raw reply bodies waiting for the page to claim them by one-time token.
// A token is 128 random bits, hands out its body once and lapses when its
// lifetime ends or the page goes away. Main thread only.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json_read.hpp"

namespace tessaline::shell {

class ReplyBodies {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kLifetime = std::chrono::seconds(30);

  // Holds the body and answers its token.
  std::string hold(Bytes body, Clock::time_point now = Clock::now());
  // The body of a live token, which is spent by this call.
  std::optional<Bytes> claim(std::string_view token, Clock::time_point now = Clock::now());
  void clear() { held_.clear(); }
  std::size_t size() const { return held_.size(); }

 private:
  struct Held {
    Bytes body;
    Clock::time_point expires;
  };
  void drop_lapsed(Clock::time_point now);

  std::map<std::string, Held, std::less<>> held_;
};

}  // namespace tessaline::shell
