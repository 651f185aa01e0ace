// Frame rendering, each goal beside its anchor in the same run:
// - exact seek on a 1080p GOP-250 clip: cold decode_frame (fresh state,
//   open + seek + decode + scale) beside a plain libav open-seek-decode loop
//   with the same automatic thread count, taken in turns; goal: mean <= the loop's.
// - a cached frame (decode_frame hit); goal < 5 ms.
// - render_frame's work at 1920x1080 with warm caches: colour background,
//   image, stroked text and rect (goal <= 50 ms); blur sigma 8 with a video
//   layer (goal <= 200 ms); cold times and the JPEG encode alone beside.
// The clip and the image are made in a temporary folder before any timing.
// A summary at the end prints each goal beside its anchor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "renderer/compositor.hpp"
#include "renderer/decoder.hpp"
#include "renderer/image_cache.hpp"
#include "renderer/jpeg_encoder.hpp"
#include "renderer/render_state.hpp"

using namespace tessaline;
using namespace tessaline::renderer;

namespace {

constexpr double kSeekTime = 7.9;  // frame 237 of a 250-frame GOP: the longest decode-forward

// Owns the temporary folder with the test clip and image. The constructor aborts the process if
// anything cannot be made, so no benchmark runs against a missing file.
struct Media {
  Media() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessaline-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer, and
    // pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    clip = (folder / "gop250.mp4").string();
    image = (folder / "logo.png").string();
    // Ten seconds at 30 fps make 300 frames. With -g 250 a key frame is forced at frame 250 at the
    // latest, which is why the seek time stays just below that.
    std::string make_clip =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1920x1080:r=30:d=10 -c:v libx264 "
        "-preset veryfast -g 250 -pix_fmt yuv420p " +
        clip;
    std::string make_image = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=800x400 -frames:v 1 " + image;
    if (std::system(make_clip.c_str()) != 0 || std::system(make_image.c_str()) != 0) std::abort();
  }
  ~Media() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which matters inside a destructor.
    std::filesystem::remove_all(folder, ec);
  }
  std::filesystem::path folder;
  std::string clip, image;
};

// Built on the first call and removed at normal program exit. The first call runs ffmpeg twice, so
// it must not happen inside a timed loop; main makes it beforehand.
Media& media() {
  static Media instance;
  return instance;
}

double millis_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The anchor: the same open, seek and decode to the same frame, without scaling.
void libav_seek_decode_loop() {
  AVFormatContext* input = nullptr;
  avformat_open_input(&input, media().clip.c_str(), nullptr, nullptr);
  avformat_find_stream_info(input, nullptr);
  int index = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  AVStream* stream = input->streams[index];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(ctx, stream->codecpar);
  // Zero lets libavcodec pick the thread count. It has to be set before avcodec_open2 to take
  // effect.
  ctx->thread_count = 0;
  avcodec_open2(ctx, codec, nullptr);
  std::int64_t target_us = static_cast<std::int64_t>(kSeekTime * 1000000);
  // With stream index -1 the times are in microseconds. The upper bound equals the target, so the
  // seek lands on a key frame at or before it and the wanted frame is still ahead of the decoder.
  avformat_seek_file(input, -1, INT64_MIN, target_us, target_us, 0);
  // Frame timestamps count in the stream's time base, so the target is converted before comparing.
  // With a time base of 1/15360, for example, 7900000 us becomes 121344.
  std::int64_t target_pts = av_rescale_q(target_us, AV_TIME_BASE_Q, stream->time_base);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool done = false;
  // Ends at the first frame at or past the target, or when the file runs out. A packet may yield
  // no frame yet or several, so the decoder is drained after each one.
  while (!done && av_read_frame(input, packet) >= 0) {
    if (packet->stream_index == index) avcodec_send_packet(ctx, packet);
    // The packet is reused, so its data is released each time round, also when it belongs to
    // another stream.
    av_packet_unref(packet);
    while (!done && avcodec_receive_frame(ctx, frame) >= 0) done = frame->best_effort_timestamp >= target_pts;
  }
  benchmark::DoNotOptimize(frame->data[0]);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&ctx);
  avformat_close_input(&input);
}

// Cold decode_frame (fresh state: open, seek, decode, scale) and the libav
// loop, taken in turns so that both see the same machine load. The
// benchmark's time is decode_frame's; the loop's mean is a counter.
void BM_ColdSeekBesideLibavLoop(benchmark::State& state) {
  double loop_total = 0;
  bool loop_first = false;
  for (auto _ : state) {
    // Flips before its first use, so the first iteration runs the loop first, the second runs
    // decode_frame first, and so on. With an even number of iterations each order occurs equally
    // often.
    loop_first = !loop_first;
    if (loop_first) {
      auto start = std::chrono::steady_clock::now();
      libav_seek_decode_loop();
      loop_total += millis_since(start);
    }
    auto start = std::chrono::steady_clock::now();
    {
      // A new state per iteration keeps the call cold. The block also ends its life before the
      // time is read, so cleaning up counts, as closing the file does in the libav loop.
      DecoderState decoder;
      auto frame = decode_frame(decoder, media().clip, kSeekTime, 30, 1920, 1080, false);
      if (!frame) state.SkipWithError(frame.error().c_str());
      benchmark::DoNotOptimize(frame);
    }
    // The library expects seconds here, while millis_since gives milliseconds.
    state.SetIterationTime(millis_since(start) / 1000.0);
    if (!loop_first) {
      auto loop_start = std::chrono::steady_clock::now();
      libav_seek_decode_loop();
      loop_total += millis_since(loop_start);
    }
  }
  // loop_total is a sum over all iterations, and kAvgIterations divides it by their number: 1200
  // ms over 12 iterations is reported as 100.
  state.counters["libav_loop_ms"] = benchmark::Counter(loop_total, benchmark::Counter::kAvgIterations);
}

void BM_DecodeFrameCached(benchmark::State& state) {
  DecoderState decoder;
  // This untimed call puts the frame in the decoder's state; the timed calls must repeat exactly
  // the same arguments to find it again.
  if (!decode_frame(decoder, media().clip, 2.0, 30, 1920, 1080, false)) state.SkipWithError("decode failed");
  for (auto _ : state) benchmark::DoNotOptimize(decode_frame(decoder, media().clip, 2.0, 30, 1920, 1080, false));
}

SceneDescription layered_scene() {
  SceneDescription scene;
  scene.width = 1920;
  scene.height = 1080;
  scene.fps = 30;
  scene.background = ColorBackground{"#202030"};
  ImageLayer image;
  image.file_path = media().image;
  image.duration = 10;
  image.opacity = 0.9;
  image.transform.scale = 0.5;
  TextLayer text;
  // The values are matched to the fields by position, so a change in the field order of the text
  // type has to be followed here.
  text.text = {"Tessaline subtitle line", 5, "DejaVu Sans", "#ffffff", "", "bold", "normal", "#000000", 1.0};
  text.duration = 10;
  text.transform.position = {0, 400};
  text.opacity = 1;
  RectLayer rect;
  rect.rect = {100, 100, 400, 200};
  rect.color = "rgba(255, 0, 0, 0.5)";
  rect.duration = 10;
  rect.opacity = 1;
  scene.layers = {image, text, rect};
  return scene;
}

// Its one layer reads the clip, so rendering this scene involves video decoding, unlike
// layered_scene.
SceneDescription blur_scene() {
  SceneDescription scene;
  scene.width = 1920;
  scene.height = 1080;
  scene.fps = 30;
  scene.background = BlurBackground{8.0f};
  VideoLayer video;
  video.file_path = media().clip;
  video.duration = 10;
  video.opacity = 1;
  video.transform.scale = 0.7;
  scene.layers = {video};
  return scene;
}

// One full frame: compose the scene at 2.0 s, then encode it as JPEG at quality 85. Both steps
// count in the caller's time. If composing fails, the benchmark is marked as failed and nothing is
// encoded.
void render(benchmark::State& state, RenderState& app, const SceneDescription& scene) {
  auto canvas = compose_scene(app, scene, 2.0);
  if (!canvas) {
    state.SkipWithError(canvas.error().c_str());
    return;
  }
  benchmark::DoNotOptimize(encode_jpeg(*canvas, 85));
}

void BM_RenderLayersWarm(benchmark::State& state) {
  RenderState app;
  SceneDescription scene = layered_scene();
  // An untimed first render fills the caches in app, which then lives through the whole loop.
  render(state, app, scene);
  for (auto _ : state) render(state, app, scene);
}

void BM_RenderLayersCold(benchmark::State& state) {
  SceneDescription scene = layered_scene();
  for (auto _ : state) {
    // Declared inside the loop so that nothing is carried over between iterations. Creating and
    // destroying the state is part of the measured time.
    RenderState app;
    render(state, app, scene);
  }
}

void BM_RenderBlurVideoWarm(benchmark::State& state) {
  RenderState app;
  SceneDescription scene = blur_scene();
  render(state, app, scene);
  for (auto _ : state) render(state, app, scene);
}

void BM_RenderBlurVideoCold(benchmark::State& state) {
  SceneDescription scene = blur_scene();
  for (auto _ : state) {
    RenderState app;
    render(state, app, scene);
  }
}

void BM_JpegEncodeAlone(benchmark::State& state) {
  RenderState app;
  // Composed once outside the loop, so the timed part is the encoder alone, at the same quality
  // that render uses.
  auto canvas = compose_scene(app, layered_scene(), 2.0);
  for (auto _ : state) benchmark::DoNotOptimize(encode_jpeg(*canvas, 85));
}

// Prints the usual console table and also keeps the results by name, so that main can set goals
// beside anchors once all benchmarks have run.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // Failed runs and aggregates such as means are left out, so a benchmark that failed has no
      // entry and appears as -1 or "not run" in the summary.
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      // function_name lacks suffixes such as "/iterations:12", so main can look up the plain
      // function name. The time is per iteration in the benchmark's own unit, so each one shown in
      // the summary must be registered in milliseconds.
      times[run.run_name.function_name] = run.GetAdjustedRealTime();
      // Counters are keyed by their own name only; two benchmarks using the same counter name
      // would overwrite each other.
      for (const auto& [name, counter] : run.counters) counters[name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  std::map<std::string, double> counters;
};

}  // namespace

// Manual time is needed because each iteration also runs the libav loop, which must not count
// towards decode_frame. Twelve is even, which balances the two orders.
BENCHMARK(BM_ColdSeekBesideLibavLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);
BENCHMARK(BM_DecodeFrameCached)->Unit(benchmark::kMillisecond);
// Wall time is used here, so work done on other threads counts as well.
BENCHMARK(BM_RenderLayersWarm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderLayersCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_RenderBlurVideoWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RenderBlurVideoCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_JpegEncodeAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  media();  // made before any timing starts
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Gives -1 for a benchmark without a result, for instance one excluded by a command-line filter.
  auto time_of = [&](const char* name) {
    auto it = reporter.times.find(name);
    return it == reporter.times.end() ? -1.0 : it->second;
  };
  auto loop = reporter.counters.find("libav_loop_ms");
  const double anchor = loop == reporter.counters.end() ? -1.0 : loop->second;
  std::printf("\nGoal beside anchor (ms, this run):\n");
  const double cold = time_of("BM_ColdSeekBesideLibavLoop");
  // The verdict needs both numbers: 95 beside 100 prints "met", 105 beside 100 prints "NOT met",
  // and a missing one prints "not run".
  std::printf("  cold exact seek decode_frame %8.1f   libav seek-decode loop %8.1f   goal <= loop: %s\n", cold, anchor,
              cold < 0 || anchor < 0 ? "not run"
              : cold <= anchor       ? "met"
                                     : "NOT met");
  std::printf("  cached frame                 %8.3f   goal < 5\n", time_of("BM_DecodeFrameCached"));
  std::printf("  render layers, warm          %8.1f   goal <= 50   (cold %.1f)\n", time_of("BM_RenderLayersWarm"),
              time_of("BM_RenderLayersCold"));
  std::printf("  render blur + video, warm    %8.1f   goal <= 200  (cold %.1f)\n", time_of("BM_RenderBlurVideoWarm"),
              time_of("BM_RenderBlurVideoCold"));
  std::printf("  JPEG encode alone            %8.1f   anchor 4.5-6\n", time_of("BM_JpegEncodeAlone"));
  benchmark::Shutdown();
  return 0;
}
