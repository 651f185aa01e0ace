#pragma once
// Timestamps of the binary reply path's legs for the player benchmark. When
// TESSALINE_CARRIER_TRACE names a file, each leg appends one line
// "<leg> <CLOCK_MONOTONIC ns> [detail]"; the program and its web process both
// write, and the one clock lets the benchmark line their legs up. Without the
// variable a leg costs one check.
#include <time.h>

#include <cstdint>
#include <string_view>

#include "shell/trace_file.hpp"

namespace tessaline::shell {

inline std::int64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

inline int carrier_trace_fd() {
  static const int fd = open_trace_file("TESSALINE_CARRIER_TRACE");
  return fd;
}

inline bool carrier_tracing() { return carrier_trace_fd() >= 0; }

inline void carrier_trace(std::string_view leg, std::string_view detail = "", std::int64_t at = monotonic_ns()) {
  write_trace_line(carrier_trace_fd(), leg, static_cast<long long>(at), detail);
}

}  // namespace tessaline::shell
