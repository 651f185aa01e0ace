/*
 * Starts many calls at once against a server that holds their requests, and watches how the
 * dispatcher copes. The calls are made without waiting, and each has a responder that records into
 * its own slot. Once the server reports all of them held, the test thread makes ordinary blocking
 * calls, then releases the server and polls the slots until each has an answer or the deadline
 * passes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "backend/loopback_server.hpp"
#include "support/dispatch_sync.hpp"

using namespace tessaline;
using tessaline::testing::call_json;
using tessaline::testing::CannedReply;
using tessaline::testing::CapturedRequest;
using tessaline::testing::LoopbackServer;

namespace {

// Two hundred requests wait on a server that does not answer; the command
// workers must stay free for everything else, and each call must get
// exactly one reply once the server lets go.
TEST(backend_load, HungServerStallsNoOtherCommand) {
  tessaline::testing::bypass_proxy_for_loopback();
  LoopbackServer server([](const CapturedRequest& r, LoopbackServer& s) -> CannedReply {
    // Only "/hang" is held, so the later "/fast" request to the same server gets its answer
    // straight away.
    if (r.target == "/hang") s.hold();
    return {200, "{\"path\":\"" + r.target + "\"}"};
  });
  AppHandle app(nullptr, 4);
  Dispatcher dispatcher(app);

  constexpr int kCalls = 200;
  // The count is atomic so that the polling loop can read it without the lock. The responder
  // stores the value before it raises the count, so a count above zero means the value is there.
  struct Slot {
    std::atomic<int> replies{0};
    std::mutex mutex;
    Json value;
  };
  // Sized once and never grown: the responders keep references to the elements, and a Slot cannot
  // be moved because of its mutex and atomic.
  std::vector<Slot> slots(kCalls);
  Json args{{"baseUrl", server.base_url()}, {"path", "/hang"}, {"method", "GET"}, {"authToken", "t"}};
  for (int i = 0; i < kCalls; ++i) {
    dispatcher.invoke({"backend_json_request", args.dump(), Responder([&slot = slots[i]](Reply reply) {
                         std::lock_guard lock(slot.mutex);
                         slot.value = tessaline::testing::reply_json(reply);
                         ++slot.replies;
                       })});
  }
  ASSERT_TRUE(server.wait_held(kCalls, std::chrono::seconds(60))) << "the requests did not all reach the server";

  // With every request hung: inline and task commands, and another request, still answer.
  for (int round = 0; round < 20; ++round) {
    EXPECT_EQ(call_json(dispatcher, "ping"), "pong");
    EXPECT_EQ(call_json(dispatcher, "open_external_url", {{"url", "ftp://example.com"}}),
              Json({{"error", "Unsupported external URL scheme"}}));
  }
  EXPECT_EQ(call_json(dispatcher, "backend_json_request",
                      {{"baseUrl", server.base_url()}, {"path", "/fast"}, {"method", "GET"}}),
            Json({{"path", "/fast"}}));
  for (const auto& slot : slots) EXPECT_EQ(slot.replies, 0) << "a hung call answered early";

  server.release();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto all_answered = [&] {
    for (const auto& slot : slots) {
      if (slot.replies == 0) return false;
    }
    return true;
  };
  while (!all_answered() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Leaves time for a second reply to turn up; without the pause a call answered twice could still
  // be seen with a count of 1.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (auto& slot : slots) {
    EXPECT_EQ(slot.replies, 1);
    std::lock_guard lock(slot.mutex);
    EXPECT_EQ(slot.value, Json({{"path", "/hang"}}));
  }
}

}  // namespace
