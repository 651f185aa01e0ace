#include "lib/runtime.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <iterator>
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
  for (Idler* idler : idle_) idler->wake.notify_one();
  all_exited_.wait(lock, [this] { return threads_ == 0; });
  join_exited(lock);
}

void ThreadPool::spawn_locked() {
  ++threads_;
  running_.emplace_back();
  const auto self_thread = std::prev(running_.end());
  // The new thread takes the lock before anything else, so its handle is in place by then.
  *self_thread = std::thread([this, self_thread] { run_thread(self_thread); });
}

void ThreadPool::join_exited(std::unique_lock<std::mutex>& lock) {
  if (exited_.empty()) return;
  ThreadList exited;
  exited.swap(exited_);
  lock.unlock();
  for (std::thread& thread : exited) thread.join();
  lock.lock();
}

void ThreadPool::submit(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  join_exited(lock);
  queue_.push_back(std::move(job));
  if (!idle_.empty()) {
    Idler* idler = idle_.back();
    idle_.pop_back();
    idler->woken = true;
    idler->wake.notify_one();
  } else if (threads_ < max_threads_) {
    spawn_locked();
  }
  // Otherwise every thread is busy and the first to finish takes the job.
}

std::size_t ThreadPool::idle_threads() {
  std::lock_guard lock(mutex_);
  return idle_.size();
}

void ThreadPool::run_thread(ThreadList::iterator self_thread) {
  Idler self;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!queue_.empty()) {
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
      continue;
    }
    if (stopping_) break;
    self.woken = false;
    idle_.push_back(&self);
    self.wake.wait_for(lock, std::chrono::milliseconds(idle_exit_ms_), [&] { return self.woken || stopping_; });
    if (self.woken) continue;
    // Timed out or stopping: no submit took this thread off the idle list.
    idle_.erase(std::find(idle_.begin(), idle_.end(), &self));
    if (!stopping_ && threads_ > min_threads_) break;
  }
  exited_.splice(exited_.end(), running_, self_thread);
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
