#include "renderer/parallel_rows.hpp"

#include <algorithm>
#include <thread>
#include <vector>

namespace tessaline::renderer {

void parallel_rows(std::size_t count, std::size_t min_rows, const std::function<void(std::size_t, std::size_t)>& body) {
  std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  threads = std::min(threads, std::max<std::size_t>(1, count / std::max<std::size_t>(min_rows, 1)));
  if (threads <= 1) {
    body(0, count);
    return;
  }
  std::vector<std::thread> pool;
  const std::size_t chunk = (count + threads - 1) / threads;
  // The calling thread takes the first slice itself.
  for (std::size_t begin = chunk; begin < count; begin += chunk) {
    pool.emplace_back(body, begin, std::min(count, begin + chunk));
  }
  body(0, std::min(count, chunk));
  for (auto& thread : pool) thread.join();
}

}  // namespace tessaline::renderer
