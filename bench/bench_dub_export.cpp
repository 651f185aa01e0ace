// Dub export of 1.2 s takes, one per second: 1000 and 3000 takes through the
// command, and the single ffmpeg run beside it at 100 and 300 takes, with the
// two outputs compared sample by sample.
#include <chrono>
#include <cstdio>
#include <future>

#include "dubbing_export/dub_media.hpp"
#include "dubbing_export/filter_graph.hpp"
#include "lib/dispatcher.hpp"
#include "support/dispatch_sync.hpp"
#include "support/temp_dir.hpp"

using namespace tessaline;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Wall-clock time of one mix and the WAV file it wrote, which main keeps so that two runs can be
// compared.
struct Run {
  double seconds;
  std::filesystem::path output;
};

// Every segment names the same take file, starting i * 1000 ms into the mix. A 1.2 s take thus
// overlaps the next by 200 ms: take 0 covers 0 to 1200 ms and take 1 begins at 1000 ms.
Run export_takes(Dispatcher& d, const std::filesystem::path& dir, const std::filesystem::path& take, int n) {
  Json segments = Json::array();
  for (int i = 0; i < n; ++i) segments.push_back({{"audioPath", take.string()}, {"startMs", i * 1000}});
  // The count is part of the name, so runs of different sizes share the folder without overwriting
  // each other.
  const auto out = dir / (std::string("mix") + std::to_string(n) + ".wav");
  auto t = Clock::now();
  Json reply = testing::call_json(
      d, "export_dubbing_audio", {{"segments", segments}, {"totalDurationMs", n * 1000}, {"outputPath", out.string()}});
  const double s = seconds_since(t);
  // Success is a null reply. Anything else is printed, and the measured time is still returned.
  if (!reply.is_null()) std::fprintf(stderr, "export failed: %s\n", reply.dump().c_str());
  return {s, out};
}

// Lays out the same timeline as export_takes, so the two outputs can be compared sample by sample.
// Building the argument list falls inside the measured time.
Run single_run(const std::filesystem::path& dir, const std::filesystem::path& take, int n) {
  std::vector<std::string> paths(n, take.string());
  std::vector<std::uint64_t> starts;
  for (int i = 0; i < n; ++i) starts.push_back(static_cast<std::uint64_t>(i) * 1000);
  const auto out = dir / (std::string("ref") + std::to_string(n) + ".wav");
  auto t = Clock::now();
  testing::run_ffmpeg(
      dubbing_export::single_run_arguments(paths, starts, static_cast<std::uint64_t>(n) * 1000, out.string()));
  return {seconds_since(t), out};
}

// Returns the largest absolute difference, or -1 when the lengths differ, a value no real
// difference can have.
int max_difference(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto x = testing::read_pcm16(a), y = testing::read_pcm16(b);
  if (x.samples.size() != y.samples.size()) return -1;
  int worst = 0;
  for (std::size_t i = 0; i < x.samples.size(); ++i) worst = std::max(worst, std::abs(x.samples[i] - y.samples[i]));
  return worst;
}

}  // namespace

int main() {
  testing::TempDir dir;
  const auto take = dir.path() / "take.wav";
  testing::make_take(take, 24000, 1, 1.2, 440);
  AppHandle app([](const std::string&, const Json&) {});
  Dispatcher dispatcher(app);

  // The single run is made only at these two sizes; the larger counts below go through the command
  // alone.
  for (int n : {100, 300}) {
    auto mine = export_takes(dispatcher, dir.path(), take, n);
    auto ref = single_run(dir.path(), take, n);
    std::printf("%d takes: export %.2f s, single ffmpeg run %.2f s (%.1fx faster), max sample difference %d LSB\n", n,
                mine.seconds, ref.seconds, ref.seconds / mine.seconds, max_difference(mine.output, ref.output));
  }
  auto thousand = export_takes(dispatcher, dir.path(), take, 1000);
  std::printf("1000 takes: %.2f s (goal < 10 s)\n", thousand.seconds);
  // Shows the first result before the longer run starts, even when stdout is buffered into a pipe
  // or file.
  std::fflush(stdout);
  auto three = export_takes(dispatcher, dir.path(), take, 3000);
  std::fflush(stdout);
  // Three times the takes would cost 3.0x if time grew linearly, so the goal leaves a tenth on
  // top.
  std::printf("3000 takes: %.2f s, %.2fx the 1000-take time (goal <= 3.3x)\n", three.seconds,
              three.seconds / thousand.seconds);
  return 0;
}
