#pragma once
// What the backend command tests share: the error reply as call_json gives
// it, and a fixture with a loopback server and every command of the build.
#include <gtest/gtest.h>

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

}  // namespace tessaline::testing
