#pragma once
// What the backend command tests share: the error reply as call_json gives
// it, and a fixture with a loopback server and every command of the build.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "backend/loopback_server.hpp"
#include "support/dispatch_sync.hpp"

namespace tessaline::testing {

inline Json err(const std::string& message) { return Json{{"error", message}}; }

// The server answers with the handler the test passes. It is built before
// the dispatcher and goes after it, so no command outlives it.
class LoopbackBackendTest : public ::testing::Test {
 protected:
  explicit LoopbackBackendTest(LoopbackServer::Handler handler) : server(std::move(handler)) {}
  void SetUp() override { bypass_proxy_for_loopback(); }

  LoopbackServer server;
  AppHandle app{nullptr};
  Dispatcher dispatcher{app};
};

// Replies registered per target. A base ahead of the server's, so that it
// outlives every connection the server still serves.
struct RouteTable {
  std::mutex mutex;
  std::map<std::string, CannedReply> routes;
};

// A loopback backend answering from a route table: `special` first (targets
// that sleep or hold), then the registered replies, else 200 {"ok":true}.
class RoutedBackendTest : protected RouteTable, public LoopbackBackendTest {
 protected:
  RoutedBackendTest()
      : LoopbackBackendTest([this](const CapturedRequest& r, LoopbackServer& s) { return answer(r, s); }) {}

  void route(const std::string& target, CannedReply reply) {
    std::lock_guard lock(mutex);
    routes[target] = std::move(reply);
  }

  virtual std::optional<CannedReply> special(const CapturedRequest&, LoopbackServer&) { return std::nullopt; }

 private:
  CannedReply answer(const CapturedRequest& r, LoopbackServer& s) {
    if (auto reply = special(r, s)) return std::move(*reply);
    std::lock_guard lock(mutex);
    auto it = routes.find(r.target);
    return it != routes.end() ? it->second : CannedReply{200, "{\"ok\":true}"};
  }
};

}  // namespace tessaline::testing
