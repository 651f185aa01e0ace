#pragma once
// Timestamps of the program's own start for the start-up benchmarks. When
// TESSALINE_START_TRACE names a file, each step appends one line
// "<step> <wall-clock µs>": the wall clock, so the benchmark lines the steps
// up with the process start and the page's own timing. Without the variable a
// step costs one check.
#include <time.h>

#include <string_view>

#include "shell/trace_file.hpp"

namespace tessaline::shell {

inline void start_trace(std::string_view step) {
  static const int fd = open_trace_file("TESSALINE_START_TRACE");
  if (fd < 0) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  write_trace_line(fd, step, static_cast<long long>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000, "");
}

// Marks a step once only (the first request, the first command).
inline void start_trace_once(bool& done, std::string_view step) {
  if (done) return;
  done = true;
  start_trace(step);
}

}  // namespace tessaline::shell
