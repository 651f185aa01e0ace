#pragma once
// Timestamp lines for the benchmarks: a file named by an environment variable,
// one line "<step> <time> [detail]" per event, appended in one write so lines
// of several processes stay whole. Without the variable an event costs one check.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tessaline::shell {

inline int open_trace_file(const char* variable) {
  const char* path = std::getenv(variable);
  return path && *path ? ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
}

inline void write_trace_line(int fd, std::string_view step, long long at, std::string_view detail) {
  if (fd < 0) return;
  char line[256];
  const int n = std::snprintf(line, sizeof line, "%.*s %lld %.*s\n", static_cast<int>(step.size()), step.data(), at,
                              static_cast<int>(detail.size()), detail.data());
  if (n <= 0) return;
  const auto length = static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1;
  [[maybe_unused]] const auto written = ::write(fd, line, length);
}

}  // namespace tessaline::shell
