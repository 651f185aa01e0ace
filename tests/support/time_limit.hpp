#pragma once
// A time limit for one call that may hang (opening a FIFO, reading a
// device): the call runs on a thread of its own, and when it has not
// returned in time the test fails and its process ends at once, so that a
// hang costs one test and never holds the whole suite.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace tessaline::testing {

inline constexpr std::chrono::seconds kReaderTimeLimit{10};

// Runs `call` and gives its result; `what` names it in the failure.
template <class F>
auto within_time_limit(const std::string& what, F call, std::chrono::milliseconds limit = kReaderTimeLimit)
    -> decltype(call()) {
  using T = decltype(call());
  auto promise = std::make_shared<std::promise<T>>();
  std::future<T> result = promise->get_future();
  std::thread([promise, call = std::move(call)]() mutable {
    if constexpr (std::is_void_v<T>) {
      call();
      promise->set_value();
    } else {
      promise->set_value(call());
    }
  }).detach();
  if (result.wait_for(limit) == std::future_status::timeout) {
    ADD_FAILURE() << what << " did not return within " << limit.count() << " ms";
    std::fflush(nullptr);
    std::_Exit(1);
  }
  return result.get();
}

}  // namespace tessaline::testing
