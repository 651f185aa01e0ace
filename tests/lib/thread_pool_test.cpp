#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <mutex>
#include <set>
#include <thread>

#include "lib/runtime.hpp"

using namespace tessaline;

namespace {

std::thread::id run_and_wait(ThreadPool& pool) {
  std::promise<std::thread::id> ran;
  pool.submit([&] { ran.set_value(std::this_thread::get_id()); });
  return ran.get_future().get();
}

// Keeps `count` jobs running on the pool until release(); made once all of
// them run at the same time.
class BusyThreads {
 public:
  BusyThreads(ThreadPool& pool, int count) : running_(count) {
    for (int i = 0; i < count; ++i) {
      pool.submit([this, released = released_] {
        running_.count_down();
        released.wait();
      });
    }
    running_.wait();
  }
  ~BusyThreads() { release(); }
  void release() {
    if (!done_) release_.set_value();
    done_ = true;
  }

 private:
  std::latch running_;
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
  bool done_ = false;
};

}  // namespace

TEST(ThreadPoolTest, OneCallAfterAnotherRunsOnTheThreadThatWentIdleLast) {
  ThreadPool pool("test", 4, 4, 60000);
  std::set<std::thread::id> used;
  for (int i = 0; i < 40; ++i) {
    // Every thread back on the idle list, the last call's among them.
    while (pool.idle_threads() < 4) std::this_thread::yield();
    used.insert(run_and_wait(pool));
  }
  // Taken in turn, four idle threads would all show up; the one that went
  // idle last takes every call.
  EXPECT_EQ(used.size(), 1u);
}

TEST(ThreadPoolTest, GrowsWhileEveryThreadIsBusyUpToItsBound) {
  ThreadPool pool("test", 0, 3, 60000);
  BusyThreads busy(pool, 3);  // three threads at once: the pool grew from none
  // A fourth job waits for a thread; the first to finish takes it.
  std::promise<void> fourth;
  std::future<void> fourth_ran = fourth.get_future();
  pool.submit([&] { fourth.set_value(); });
  EXPECT_EQ(fourth_ran.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  busy.release();
  fourth_ran.wait();
}

TEST(ThreadPoolTest, StoppingRunsEveryQueuedJobAndSurvivesThrowingOnes) {
  std::atomic<int> ran{0};
  {
    ThreadPool pool("test", 1, 2, 60000);
    for (int i = 0; i < 200; ++i) {
      pool.submit([&, i] {
        ++ran;
        if (i % 7 == 0) throw std::runtime_error("job failed");
      });
    }
  }
  EXPECT_EQ(ran.load(), 200);
}

TEST(ThreadPoolTest, ThreadsBeyondTheMinimumLeaveWhenIdleAndTheRestStillServe) {
  ThreadPool pool("test", 1, 4, 10);
  BusyThreads(pool, 4).release();
  // The extra threads time out and leave; the pool keeps answering.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int i = 0; i < 5; ++i) EXPECT_NE(run_and_wait(pool), std::thread::id());
}

namespace {

// Stands for libcrypto's per-thread state: its clean-up runs as the thread
// itself ends, after the thread's last job.
struct ThreadExit {
  std::atomic<int>* ended = nullptr;
  ~ThreadExit() {
    if (ended == nullptr) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ended->fetch_add(1);
  }
};
thread_local ThreadExit thread_exit;

}  // namespace

TEST(ThreadPoolTest, EveryThreadHasEndedWhollyWhenThePoolIsGone) {
  std::atomic<int> ended{0};
  {
    // One thread that leaves when idle, one that stays until the pool stops.
    ThreadPool pool("exit", 1, 2, 50);
    std::latch both_running(2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    for (int i = 0; i < 2; ++i) {
      pool.submit([&, released] {
        thread_exit.ended = &ended;
        both_running.count_down();
        released.wait();
      });
    }
    both_running.wait();
    release.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    run_and_wait(pool);  // joins the thread that left
    EXPECT_EQ(ended.load(), 1);
  }
  // The exit handlers that follow must not meet a thread still ending.
  EXPECT_EQ(ended.load(), 2);
}
