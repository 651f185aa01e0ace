#pragma once
// The asynchronous runtime: a fixed pool of workers for command tasks and a
// separate, growing pool for blocking jobs (long computations, file and
// network waits), so a slow job never starves the command workers.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessaline {

class ThreadPool {
 public:
  // min_threads start at once and stay; up to max_threads are added while
  // work waits, and an extra thread leaves after `idle_exit_ms` without work.
  ThreadPool(std::string name, std::size_t min_threads, std::size_t max_threads, int idle_exit_ms);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void submit(std::function<void()> job);

  // Threads waiting for work right now. A thread that has just run a job
  // counts only once it is back on the idle list.
  std::size_t idle_threads();

 private:
  // One idle thread, waiting on its own signal.
  struct Idler {
    std::condition_variable wake;
    bool woken = false;
  };

  using ThreadList = std::list<std::thread>;

  void spawn_locked();
  void run_thread(ThreadList::iterator self_thread);
  void join_exited(std::unique_lock<std::mutex>& lock);

  std::string name_;
  std::size_t min_threads_;
  std::size_t max_threads_;
  int idle_exit_ms_;
  std::mutex mutex_;
  std::condition_variable all_exited_;
  std::deque<std::function<void()>> queue_;
  // Idle threads, the most recently idle last: work goes to that one, whose
  // caches, allocator arena and kept parser are warm; the others stay asleep
  // and are the first to leave.
  std::vector<Idler*> idle_;
  std::size_t threads_ = 0;
  // Every thread is joined, not detached: a thread's own exit (its
  // thread-local destructors, libcrypto's among them) must be over before
  // the pool is gone and the process runs its exit handlers.
  ThreadList running_;
  ThreadList exited_;  // left the pool; joined by the next submit or the destructor
  bool stopping_ = false;
};

class Runtime {
 public:
  explicit Runtime(std::size_t workers = 0, std::size_t max_blocking = 512);

  // A command task on a worker.
  void spawn(std::function<void()> task) { workers_.submit(std::move(task)); }
  // A job on the blocking pool.
  void spawn_blocking(std::function<void()> job) { blocking_.submit(std::move(job)); }
  // Ids name tasks in failure descriptions.
  std::uint64_t next_task_id();

 private:
  ThreadPool blocking_;
  ThreadPool workers_;
};

// "task 7 panicked with message \"boom\"": how a failed task is described.
std::string describe_panic(std::uint64_t task_id, const std::string* message);
// The message of the exception in flight (call inside a catch block), or null.
std::unique_ptr<std::string> current_exception_message();

}  // namespace tessaline
