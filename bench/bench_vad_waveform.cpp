// Speech detection over an hour of looped espeak-ng speech, a waveform build
// from an hour-long WAV beside a plain read and one sum-of-squares pass, and
// window reads through the dispatcher, alone and during a build.
// Prints each figure beside its anchor.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "lib/dispatcher.hpp"
#include "support/dispatch_sync.hpp"
#include "support/temp_dir.hpp"
#include "vad/silero.hpp"
#include "vad/speech_audio.hpp"
#include "vad/wav_io.hpp"
#include "waveform/builder.hpp"

using namespace tessaline;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Appends the phrase and one second of silence (16000 zeros at 16 kHz) in turn until 57,600,000
// samples are reached. The last round usually runs past that, so the final resize cuts it to
// exactly one hour, which the real-time figures rely on.
std::vector<float> hour_of_speech(const std::filesystem::path& dir) {
  auto words = testing::spoken(dir, "Every morning the committee reviews the reports, then it breaks for coffee.");
  std::vector<float> audio;
  audio.reserve(16000u * 3600);
  while (audio.size() < 16000u * 3600) {
    audio.insert(audio.end(), words.begin(), words.end());
    audio.insert(audio.end(), 16000, 0.0f);
  }
  audio.resize(16000u * 3600);
  return audio;
}

// Works on its own copy, so the caller's list keeps its order. The list must not be empty, since
// size() - 1 would wrap. The index is cut down, not interpolated: for 10000 values and p = 0.99 it
// is 0.99 * 9999 = 9899.01, so element 9899.
double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main() {
  testing::TempDir dir;
  auto audio = hour_of_speech(dir.path());

  // Warm the session so the figure is the detection alone.
  (void)vad::detect_speech_segments(std::vector<float>(1024, 0.0f), 0.3f, 1600, 4800);
  auto t = Clock::now();
  auto speech = vad::detect_speech_segments(audio, 0.3f, 1600, 4800);
  const double vad_s = seconds_since(t);
  if (!speech) {
    std::fprintf(stderr, "%s\n", speech.error().c_str());
    return 1;
  }
  // Whole windows of 512 samples: 57,600,000 / 512 = 112,500.
  const double windows = static_cast<double>(audio.size() / 512);
  std::printf(
      "vad 1 h: %.2f s, %.0f windows/s, %.0fx real time (goal >= 300x, 12 s); anchors: "
      "onnxruntime-node 169x, Silero C++ 571x (figures measured on this machine earlier)\n",
      vad_s, windows / vad_s, 3600.0 / vad_s);

  const auto wav = dir.path() / "hour.wav";
  if (!vad::write_wav_16k_mono(wav, audio)) return 1;
  audio = {};
  t = Clock::now();
  auto read = vad::read_wav_16k_mono(wav);
  // Printing the sum at the end keeps the compiler from dropping this loop, which is part of the
  // anchor's time.
  double sum = 0;
  for (float s : *read) sum += static_cast<double>(s) * s;
  const double anchor_s = seconds_since(t);
  // Drops the samples before the clock restarts, so that their release is not counted in the
  // build.
  read = std::vector<float>{};
  t = Clock::now();
  auto built = waveform::build_waveform_file(wav, dir.path() / "hour.tlwv", 50, 800, "m", nullptr);
  const double build_s = seconds_since(t);
  if (!built) return 1;
  std::printf("waveform 1 h: %.3f s (goal <= 0.3 s); anchor read + sum of squares: %.3f s (%.2fx) [sum %.1f]\n",
              build_s, anchor_s, build_s / anchor_s, sum);

  // Window reads through the dispatcher: a signed-in user and a waveform at its path.
  setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  AppHandle app([](const std::string&, const Json&) {});
  Dispatcher dispatcher(app);
  testing::call(dispatcher, "set_current_user", {{"userId", "bench"}});
  const auto folder = dir.path() / "com.tessaline.desktop/users/bench/artifacts/p1/waveforms";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(dir.path() / "hour.tlwv", folder / "m1.tlwv");
  auto measure = [&](const char* label) {
    // The fixed seed gives both runs the same sequence of start times, so their percentiles
    // compare like with like. Starts stay below 3590 so that a ten-second window ends within the
    // hour.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> start(0, 3590);
    std::vector<double> ms;
    for (int i = 0; i < 10000; ++i) {
      const double s = start(rng);
      auto t0 = Clock::now();
      auto reply = testing::call(dispatcher, "read_waveform_window",
                                 {{"projectId", "p1"}, {"mediaId", "m1"}, {"startTime", s}, {"endTime", s + 10}});
      ms.push_back(seconds_since(t0) * 1000);
      if (reply.kind() != Reply::Kind::Binary) std::fprintf(stderr, "unexpected reply\n");
    }
    std::printf("window reads %s: p50 %.3f ms, p99 %.3f ms (goal p99 < 1 ms)\n", label, percentile(ms, 0.5),
                percentile(ms, 0.99));
  };
  measure("alone");
  // The builder writes m2 while the reads stay on m1: the second run measures reads beside a busy
  // builder, not reads of a file being replaced.
  std::atomic<bool> stop{false};
  std::thread builder([&] {
    while (!stop) (void)waveform::build_waveform_file(wav, folder / "m2.tlwv", 50, 800, "m2", nullptr);
  });
  measure("during builds");
  // The flag is looked at between builds, so join waits for the build under way. It must come
  // before the locals that the thread holds by reference go away.
  stop = true;
  builder.join();
  return 0;
}
