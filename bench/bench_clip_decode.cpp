// Clip audio decoded by the program: a 10-minute AAC file to 48 kHz stereo
// float PCM through decode_audio_window, beside the same decode by the ffmpeg
// program in the same run; and the first 5-second window of a 1-hour file, at
// its start and in its middle. The page's side (first audible window, memory
// while playing the hour) is measured by bench/clip_decode_bench.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "lib/command_registry.hpp"
#include "lib/dispatcher.hpp"
#include "media/sidecar.hpp"
#include "support/dispatch_sync.hpp"
#include "support/temp_dir.hpp"

using namespace tessaline;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace tessaline::media {
void register_media_commands(CommandRegistry& registry);
}

namespace {

constexpr int kRuns = 3;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

bool ffmpeg(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"-v", "error", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  auto out = media::run_sidecar("ffmpeg", "ffmpeg", all);
  if (!out) std::fprintf(stderr, "ffmpeg: %s\n", out.error().c_str());
  return out.ok();
}

// Two tones a fifth apart, one per channel, at 44.1 kHz: the decode resamples as a CD-rate file does.
bool make_aac(const fs::path& out, int seconds) {
  return ffmpeg({"-f", "lavfi", "-i",
                 "aevalsrc=0.2*sin(2*PI*440*t)|0.2*sin(2*PI*660*t):s=44100:d=" + std::to_string(seconds), "-c:a", "aac",
                 "-b:a", "160k", out.string()});
}

bool make_hour(const fs::path& dir, const fs::path& out) {
  const fs::path minute = dir / "minute.m4a";
  if (!make_aac(minute, 60)) return false;
  const fs::path list = dir / "list.txt";
  {
    std::ofstream f(list);
    for (int i = 0; i < 60; ++i) f << "file '" << minute.string() << "'\n";
  }
  return ffmpeg({"-f", "concat", "-safe", "0", "-i", list.string(), "-c", "copy", out.string()});
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  testing::TempDir dir;
  const fs::path ten = dir.path() / "ten-minutes.m4a";
  const fs::path hour = dir.path() / "hour.m4a";
  if (!make_aac(ten, 600) || !make_hour(dir.path(), hour)) return 1;

  AppHandle app([](const std::string&, const Json&) {});
  CommandRegistry registry;
  media::register_media_commands(registry);
  Dispatcher dispatcher(app, std::move(registry));

  std::vector<double> command_ms, program_ms;
  std::size_t body_bytes = 0;
  for (int i = 0; i < kRuns; ++i) {
    auto t = Clock::now();
    Reply reply = testing::call(dispatcher, "decode_audio_window", {{"filePath", ten.string()}, {"sampleRate", 48000}});
    command_ms.push_back(ms_since(t));
    if (reply.kind() != Reply::Kind::Binary) {
      std::fprintf(stderr, "%s\n", reply.error_text().c_str());
      return 1;
    }
    body_bytes = reply.binary_body().size();
    t = Clock::now();
    if (!ffmpeg({"-i", ten.string(), "-ar", "48000", "-ac", "2", "-f", "f32le", "/dev/null"})) return 1;
    program_ms.push_back(ms_since(t));
  }
  const double command = median(command_ms), program = median(program_ms);
  std::printf(
      "decode 10 min AAC to 48 kHz stereo: decode_audio_window %.0f ms (%.1f MB body), ffmpeg program %.0f ms: "
      "%.2fx (goal <= 1.2x)\n",
      command, static_cast<double>(body_bytes) / 1e6, program, command / program);

  for (double at : {0.0, 1800.0}) {
    std::vector<double> window_ms;
    for (int i = 0; i < 9; ++i) {
      auto t = Clock::now();
      Reply reply =
          testing::call(dispatcher, "decode_audio_window",
                        {{"filePath", hour.string()}, {"sampleRate", 48000}, {"startTime", at}, {"endTime", at + 5}});
      window_ms.push_back(ms_since(t));
      if (reply.kind() != Reply::Kind::Binary) return 1;
    }
    std::printf(
        "first 5 s window of a 1 h AAC file at %.0f s: %.1f ms in the program (goal for the page, "
        "carrier included: <= 100 ms)\n",
        at, median(window_ms));
  }
  return 0;
}
