#include "lib/runtime.hpp"

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>

#include "lib/json.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessaline {

ThreadPool::ThreadPool(std::string name, std::size_t min_threads, std::size_t max_threads, int idle_exit_ms)
    : name_(std::move(name)), min_threads_(min_threads), max_threads_(max_threads), idle_exit_ms_(idle_exit_ms) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < min_threads_; ++i) spawn_locked();
}

ThreadPool::~ThreadPool() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
  all_exited_.wait(lock, [this] { return threads_ == 0; });
}

void ThreadPool::spawn_locked() {
  ++threads_;
  std::thread([this] { run_thread(); }).detach();
}

void ThreadPool::submit(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(job));
  if (idle_ > queue_.size() - 1) {
    wake_.notify_one();
  } else if (threads_ < max_threads_) {
    spawn_locked();
  } else {
    wake_.notify_one();
  }
}

void ThreadPool::run_thread() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty() && !stopping_) {
      ++idle_;
      bool woke = wake_.wait_for(lock, std::chrono::milliseconds(idle_exit_ms_),
                                 [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (!woke && threads_ > min_threads_) break;
      if (!woke) continue;
    }
    if (queue_.empty()) {
      if (stopping_) break;
      continue;
    }
    auto job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    // Jobs catch their own failures; this guard keeps the thread alive regardless.
    try {
      job();
    } catch (...) {
    }
    job = nullptr;
    lock.lock();
  }
  --threads_;
  if (threads_ == 0) all_exited_.notify_all();
}

namespace {

// glibc hands every block over 128 KiB (a threshold it raises as it goes)
// out as fresh mapped pages and gives them back on free, so a command on a
// long transcript page-faults its stage vectors in anew on every call and
// grows faster than its input. Commands keep what they free for the next
// one instead, up to a bound.
void keep_freed_memory_for_reuse() {
#if defined(__GLIBC__)
  static const bool done = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    return true;
  }();
  (void)done;
#endif
}

}  // namespace

Runtime::Runtime(std::size_t workers, std::size_t max_blocking)
    : blocking_("blocking", 0, max_blocking, 10000),
      workers_("worker", workers != 0 ? workers : std::max<std::size_t>(2, std::thread::hardware_concurrency()),
               workers != 0 ? workers : std::max<std::size_t>(2, std::thread::hardware_concurrency()), 60000) {
  keep_freed_memory_for_reuse();
}

std::uint64_t Runtime::next_task_id() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

std::string describe_panic(std::uint64_t task_id, const std::string* message) {
  std::string text = "task " + std::to_string(task_id) + " panicked";
  if (message != nullptr) text += " with message " + Json(*message).dump();
  return text;
}

std::unique_ptr<std::string> current_exception_message() {
  try {
    throw;
  } catch (const std::exception& e) {
    return std::make_unique<std::string>(e.what());
  } catch (const std::string& s) {
    return std::make_unique<std::string>(s);
  } catch (const char* s) {
    return std::make_unique<std::string>(s);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace tessaline
