#pragma once
// A console reporter that also keeps each run's real time, so that a
// benchmark can print figures side by side at the end of one run: the
// command beside the work alone, one size beside another.
#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessaline::bench {

class TimeKeepingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      const auto& name = run.run_name;
      times_ms_[name.function_name + (name.args.empty() ? "" : "/" + name.args)] =
          run.real_accumulated_time * 1e3 / static_cast<double>(run.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Milliseconds per iteration of "BM_Name" or "BM_Name/capture/arg", when it ran.
  std::optional<double> ms(const std::string& name) const {
    auto it = times_ms_.find(name);
    if (it == times_ms_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, double> times_ms_;
};

}  // namespace tessaline::bench
