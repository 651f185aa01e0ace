// Canonical audio on one hour of AAC: a cold ensure_canonical_audio beside
// the ffmpeg command line alone with the same arguments (goal: at most 1.1x),
// a warm preprocess_subtitle_audio, and hash_file_sha256 beside sha256sum.
// The source is made once, untimed, in a fresh temporary folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include "audio_extraction/canonical_audio.hpp"
#include "lib/dispatcher.hpp"
#include "media/file_digest.hpp"
#include "media/sidecar.hpp"

using namespace tessaline;
namespace fs = std::filesystem;

namespace {

// Shared setup for all benchmarks here: the temporary folder, the one-hour source and a dispatcher
// with its user set. Any failure aborts, because figures taken from a broken setup would mean
// nothing.
struct Hour {
  Hour() {
    std::string pattern = (fs::temp_directory_path() / "tessaline-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why the path is held in a writable string.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    // Set before the first command runs, so data placed under this variable's folder lands in the
    // temporary one and is deleted with it.
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    source = folder / "hour.m4a";
    auto made = media::run_sidecar("ffmpeg", "ffmpeg",
                                   {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=300:duration=3600",
                                    "-c:a", "aac", "-b:a", "96k", source.string()});
    if (!made) std::abort();
    // The same user id is passed to ensure_canonical_audio below; the preprocess command takes no
    // user in its arguments.
    run("set_current_user", R"({"userId":"bench"})");
  }
  ~Hour() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  // Waits for the reply and aborts on an error, so a quickly refused command cannot pass for a
  // fast one.
  Reply run(const char* name, std::string args) {
    std::promise<Reply> done;
    dispatcher.invoke({name, std::move(args), Responder([&](Reply r) { done.set_value(std::move(r)); })});
    Reply reply = done.get_future().get();
    if (reply.is_error()) std::abort();
    return reply;
  }
  fs::path folder;
  fs::path source;
  // app must stay declared ahead of dispatcher: members are initialized in declaration order, and
  // the dispatcher is built from app.
  AppHandle app{nullptr};
  Dispatcher dispatcher{app};
};

// Built on first use and destroyed at normal exit, which removes the folder. Each benchmark first
// calls it before its loop or while timing is paused, so making the source is not measured.
Hour& hour() {
  static Hour instance;
  return instance;
}

double cli_seconds = 0;  // mean of the command-line runs, the anchor of the cold ensure

void BM_FfmpegCliAlone(benchmark::State& state) {
  const fs::path out = hour().folder / "cli.wav";
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto run = media::run_sidecar("ffmpeg", "ffmpeg",
                                  {"-y", "-i", hour().source.string(), "-vn", "-acodec", "pcm_s16le", "-ar", "16000",
                                   "-ac", "1", "-f", "wav", out.string()});
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!run) std::abort();
  }
  // Benchmarks run in registration order, so this is filled in before the cold run reads it.
  cli_seconds = total / static_cast<double>(state.iterations());
}
// ffmpeg works in a child process whose CPU time is not counted for this one, so wall time is
// used.
BENCHMARK(BM_FfmpegCliAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_EnsureCanonicalAudioCold(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Called first to learn the path, so that the file can be deleted and the timed call below has
    // to make it again. Both steps fall in the paused section.
    auto wav = media::ensure_canonical_audio("bench", "p1", "cold", hour().source);
    if (wav) fs::remove(*wav);
    state.ResumeTiming();
    // The benchmark state does not hand out its elapsed time, so a second clock supplies the mean
    // for the ratio.
    auto start = std::chrono::steady_clock::now();
    auto made = media::ensure_canonical_audio("bench", "p1", "cold", hour().source);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!made) std::abort();
  }
  const double mean = total / static_cast<double>(state.iterations());
  state.counters["cli_s"] = cli_seconds;
  // A mean of 10.5 s against 10 s for the command line gives 1.05. It stays 0 when the
  // command-line benchmark was filtered out.
  state.counters["x_cli"] = cli_seconds > 0 ? mean / cli_seconds : 0;
}
BENCHMARK(BM_EnsureCanonicalAudioCold)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PreprocessSubtitleAudioWarm(benchmark::State& state) {
  const std::string args = Json{{"projectId", "p1"}, {"mediaId", "warm"}, {"filePath", hour().source.string()}}.dump();
  // An untimed first call does the conversion, leaving the loop to measure repeated calls on the
  // same media.
  hour().run("preprocess_subtitle_audio", args);
  for (auto _ : state) hour().run("preprocess_subtitle_audio", args);
}
BENCHMARK(BM_PreprocessSubtitleAudioWarm)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Uses the ids of the warm benchmark, so both hash benchmarks read the same audio, and asks for it
// before their timed loops.
fs::path hashed_file() {
  auto wav = media::ensure_canonical_audio("bench", "p1", "warm", hour().source);
  if (!wav) std::abort();
  return *wav;
}

void BM_HashFileSha256(benchmark::State& state) {
  const fs::path wav = hashed_file();
  for (auto _ : state) {
    auto digest = media::hash_file_sha256(wav);
    if (!digest) std::abort();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(wav)));
}
BENCHMARK(BM_HashFileSha256)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Each round also pays for starting a process, which the in-process hash does not.
void BM_Sha256sumCli(benchmark::State& state) {
  const fs::path wav = hashed_file();
  for (auto _ : state) {
    auto sum = media::run_sidecar("sha256sum", "sha256sum", {wav.string()});
    if (!sum) std::abort();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(wav)));
}
BENCHMARK(BM_Sha256sumCli)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
