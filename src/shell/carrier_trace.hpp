#pragma once
// Timestamps of the binary reply path's legs for the player benchmark. When
// TESSALINE_CARRIER_TRACE names a file, each leg appends one line
// "<leg> <CLOCK_MONOTONIC ns> [detail]"; the program and its web process both
// write, and the one clock lets the benchmark line their legs up. Without the
// variable a leg costs one check.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tessaline::shell {

inline std::int64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

inline int carrier_trace_fd() {
  static const int fd = [] {
    const char* path = std::getenv("TESSALINE_CARRIER_TRACE");
    return path && *path ? ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
  }();
  return fd;
}

inline bool carrier_tracing() { return carrier_trace_fd() >= 0; }

inline void carrier_trace(std::string_view leg, std::string_view detail = "", std::int64_t at = monotonic_ns()) {
  const int fd = carrier_trace_fd();
  if (fd < 0) return;
  char line[256];
  const int n = std::snprintf(line, sizeof line, "%.*s %lld %.*s\n", static_cast<int>(leg.size()), leg.data(),
                              static_cast<long long>(at), static_cast<int>(detail.size()), detail.data());
  // One write per line: O_APPEND keeps lines of both processes whole.
  if (n <= 0) return;
  const auto length = static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1;
  [[maybe_unused]] const auto written = ::write(fd, line, length);
}

}  // namespace tessaline::shell
