/*
 * Compares the dub export with a single ffmpeg run over the same takes, and pins down the filter
 * text, the delay arithmetic and the refusals. The fixture makes tone takes in a temporary folder,
 * sends them to the export command through a dispatcher, and gives the same paths and starts to
 * the reference run. WAV results are compared sample by sample, while MP3 results are decoded
 * first and compared only by shape. The run with thousands of takes has no reference and is
 * checked by its length.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "dubbing_export/dub_media.hpp"
#include "dubbing_export/filter_graph.hpp"
#include "dubbing_export/take_mix.hpp"
#include "lib/dispatcher.hpp"
#include "support/dispatch_sync.hpp"
#include "support/temp_dir.hpp"

namespace tessaline::dubbing_export {
namespace {

namespace fs = std::filesystem;
using testing::read_pcm16;

// Input 0 is the base track, so takes count from input 1 and amix has one input more than there
// are takes. With normalize=0 amix does not scale its inputs down, and duration=longest lets a
// take run past the base track.
TEST(DubFilterGraph, TextAndDuration) {
  EXPECT_EQ(build_dub_filter_graph({0, 1500}),
            "[1:a]adelay=0:all=1,aresample=44100,aformat=channel_layouts=stereo[s1];"
            "[2:a]adelay=1500:all=1,aresample=44100,aformat=channel_layouts=stereo[s2];"
            "[0:a][s1][s2]amix=inputs=3:normalize=0:duration=longest[mix]");
  EXPECT_EQ(build_dub_filter_graph({0}),
            "[1:a]adelay=0:all=1,aresample=44100,aformat=channel_layouts=stereo[s1];"
            "[0:a][s1]amix=inputs=2:normalize=0:duration=longest[mix]");
  // A timeline of 0 ms still gives a track of 1 ms. Trailing zeros are dropped, so 2500 ms reads
  // 2.5 and 60000 ms reads 60.
  EXPECT_EQ(silent_track_seconds(0), "0.001");
  EXPECT_EQ(silent_track_seconds(2500), "2.5");
  EXPECT_EQ(silent_track_seconds(60000), "60");
  EXPECT_EQ(silent_track_seconds(123456), "123.456");
}

// A delay is split into silence kept ahead of the take at its own rate and an offset in the 44,100
// Hz output. The split may move only silence that is a whole number of samples in both rates.
TEST(DubDelay, SplitKeepsTheResamplerPhase) {
  EXPECT_EQ(adelay_samples(1500, 44100), 66150);
  // 1 ms at 22,050 Hz is 22.05 samples, and the fraction is lost.
  EXPECT_EQ(adelay_samples(1, 22050), 22);
  // Where ffmpeg's adelay puts these starts at 44,100 Hz (measured): single-precision arithmetic.
  EXPECT_EQ(adelay_samples(48007, 44100), 2117108);
  // The exact products here are 2,204,955.9 and 5,444,453.7. Cutting off their fractions would
  // give one sample less than expected, so exact arithmetic followed by truncation fails these two
  // lines.
  EXPECT_EQ(adelay_samples(49999, 44100), 2204956);
  EXPECT_EQ(adelay_samples(123457, 44100), 5444454);
  for (int rate : {22050, 24000, 44100, 48000, 8000, 11025}) {
    for (std::int64_t delay : {0, 5, 1023, 1024, 5000, 123457, 9999999}) {
      const auto split = split_delay(delay, rate);
      // At 48,000 Hz, 160 input samples last as long as 147 output samples, so only multiples of
      // 160 can move to the output. A delay of 5 must therefore stay whole in lead_in.
      const std::int64_t shifted_in = delay - split.lead_in;
      EXPECT_GE(split.lead_in, 0);
      EXPECT_LE(split.lead_in, delay);
      // The dropped silence is exact in both rates.
      EXPECT_EQ(static_cast<std::int64_t>(split.output_offset) * rate, shifted_in * 44100) << rate << " " << delay;
    }
  }
}

class DubExportTest : public ::testing::Test {
 protected:
  fs::path take(const std::string& name, int rate, int channels, double seconds, int frequency) {
    fs::path p = dir_.path() / name;
    testing::make_take(p, rate, channels, seconds, frequency);
    return p;
  }
  Json segments(const std::vector<std::pair<fs::path, std::uint64_t>>& takes) {
    Json out = Json::array();
    for (const auto& [path, start] : takes) out.push_back({{"audioPath", path.string()}, {"startMs", start}});
    return out;
  }
  // Gives JSON null on success and an object with an "error" string on failure.
  Json export_mix(const Json& segs, std::uint64_t total_ms, const fs::path& out) {
    return testing::call_json(dispatcher_, "export_dubbing_audio",
                              {{"segments", segs}, {"totalDurationMs", total_ms}, {"outputPath", out.string()}});
  }
  // Splits the pairs into two parallel lists, where a path and its start share an index, and mixes
  // all takes in one ffmpeg run.
  void reference(const std::vector<std::pair<fs::path, std::uint64_t>>& takes, std::uint64_t total_ms,
                 const fs::path& out) {
    std::vector<std::string> paths;
    std::vector<std::uint64_t> starts;
    for (const auto& [p, s] : takes) {
      paths.push_back(p.string());
      starts.push_back(s);
    }
    testing::run_ffmpeg(single_run_arguments(paths, starts, total_ms, out.string()));
  }
  void expect_same_wav(const fs::path& a, const fs::path& b) {
    auto x = read_pcm16(a), y = read_pcm16(b);
    EXPECT_EQ(x.rate, 44100);
    EXPECT_EQ(x.channels, 2);
    EXPECT_EQ(y.channels, 2);
    // The loop below indexes both files by the length of the first, so unequal lengths must stop
    // here. The assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(x.samples.size(), y.samples.size());
    // The samples are widened to int before the subtraction, so the difference cannot overflow.
    // One step of 16-bit rounding is allowed.
    int worst = 0;
    for (std::size_t i = 0; i < x.samples.size(); ++i) worst = std::max(worst, std::abs(x.samples[i] - y.samples[i]));
    EXPECT_LE(worst, 1);
  }

  testing::TempDir dir_;
  // Declared before dispatcher_, which is constructed from it.
  AppHandle app_{[](const std::string&, const Json&) {}};
  Dispatcher dispatcher_{app_};
};

TEST_F(DubExportTest, MixedRatesLayoutsAndFormatsMatchTheSingleRun) {
  const auto a = take("a.wav", 22050, 1, 1.2, 300);
  const auto b = take("b.mp3", 24000, 2, 0.9, 500);
  const auto c = take("c.wav", 48000, 2, 1.1, 700);
  const auto d = take("d.mp3", 44100, 1, 0.7, 900);
  // Odd millisecond starts, overlaps, and one take past the timeline's end.
  const std::vector<std::pair<fs::path, std::uint64_t>> takes{{a, 0},    {b, 333},  {c, 1001}, {d, 1457},
                                                              {a, 2999}, {c, 4321}, {b, 6007}};
  const fs::path mine = dir_.path() / "mine.wav", ref = dir_.path() / "ref.wav";
  ASSERT_EQ(export_mix(segments(takes), 6000, mine), Json());
  reference(takes, 6000, ref);
  expect_same_wav(mine, ref);
  // Two samples make one stereo frame, and 6000 ms is 264,600 frames. The take that starts at 6007
  // ms must make the file longer than that.
  EXPECT_GT(read_pcm16(mine).samples.size() / 2, 6000u * 441 / 10);
}

TEST_F(DubExportTest, FiftyTakesAndSilenceLongerThanTheTakes) {
  const auto a = take("a.wav", 24000, 1, 1.2, 440);
  const auto b = take("b.wav", 44100, 2, 1.2, 660);
  std::vector<std::pair<fs::path, std::uint64_t>> takes;
  // Starts lie about a second apart and takes last 1.2 s, so neighbours overlap. The last one
  // starts at 49 * 997 = 48,853 ms and ends near 50 s, which leaves almost 10 s of silence before
  // the 60 s end.
  for (int i = 0; i < 50; ++i) takes.push_back({i % 2 ? b : a, static_cast<std::uint64_t>(i * 997 + (i % 7))});
  const fs::path mine = dir_.path() / "mine.wav", ref = dir_.path() / "ref.wav";
  ASSERT_EQ(export_mix(segments(takes), 60000, mine), Json());
  reference(takes, 60000, ref);
  expect_same_wav(mine, ref);
}

TEST_F(DubExportTest, Mp3MatchesTheSingleRunsShape) {
  const auto a = take("a.wav", 22050, 1, 1.0, 440);
  const std::vector<std::pair<fs::path, std::uint64_t>> takes{{a, 250}, {a, 1750}};
  const fs::path mine = dir_.path() / "mine.mp3", ref = dir_.path() / "ref.mp3";
  ASSERT_EQ(export_mix(segments(takes), 2500, mine), Json());
  reference(takes, 2500, ref);
  // Both files are decoded to WAV because read_pcm16 reads nothing else. Sample values are left
  // out of the comparison, as MP3 is lossy.
  const fs::path mine_wav = dir_.path() / "mine_dec.wav", ref_wav = dir_.path() / "ref_dec.wav";
  testing::run_ffmpeg({"-y", "-i", mine.string(), mine_wav.string()});
  testing::run_ffmpeg({"-y", "-i", ref.string(), ref_wav.string()});
  auto x = read_pcm16(mine_wav), y = read_pcm16(ref_wav);
  EXPECT_EQ(x.rate, y.rate);
  EXPECT_EQ(x.rate, 44100);
  EXPECT_EQ(x.channels, 2);
  EXPECT_EQ(x.samples.size(), y.samples.size());
}

TEST_F(DubExportTest, ThreeThousandTakes) {
  const auto a = take("a.wav", 16000, 1, 0.3, 440);
  std::vector<std::pair<fs::path, std::uint64_t>> takes;
  // Takes of 300 ms start every 100 ms, so about three sound at once. The timeline given below is
  // only 1000 ms, so the takes alone set the length.
  for (int i = 0; i < 3000; ++i) takes.push_back({a, static_cast<std::uint64_t>(i) * 100});
  const fs::path mine = dir_.path() / "mine.wav";
  ASSERT_EQ(export_mix(segments(takes), 1000, mine), Json());
  auto x = read_pcm16(mine);
  // The last take starts at 299.9 s and lasts 0.3 s.
  EXPECT_NEAR(static_cast<double>(x.samples.size()) / 2 / 44100, 300.2, 0.01);
}

TEST_F(DubExportTest, Refusals) {
  const auto a = take("a.wav", 22050, 1, 0.2, 440);
  const fs::path out = dir_.path() / "out.wav";
  // The whole reply is compared, so an empty list must give this exact message and no other field.
  EXPECT_EQ(export_mix(Json::array(), 1000, out), (Json{{"error", "No generated dub audio to export"}}));
  // The first four cases spoil the output path and keep a good take; the last three spoil the take
  // and keep a good output path. A refusal therefore points to one cause.
  struct Case {
    Json segs;
    std::string output;
    std::string prefix;
  } cases[] = {
      {segments({{a, 0}}), "relative.wav", "Invalid export path: "},
      {segments({{a, 0}}), (dir_.path() / "out.flac").string(), "Invalid export path: "},
      {segments({{a, 0}}), (dir_.path() / "missing" / "out.wav").string(), "Invalid export path: "},
      {segments({{a, 0}}), "pipe:1", "Invalid export path: "},
      {Json::array({{{"audioPath", "concat:" + a.string()}, {"startMs", 0}}}), out.string(),
       "Invalid dub take path: Source path must be absolute"},
      {Json::array({{{"audioPath", "http://127.0.0.1/x.wav"}, {"startMs", 0}}}), out.string(),
       "Invalid dub take path: "},
      {Json::array({{{"audioPath", (dir_.path() / "none.wav").string()}, {"startMs", 0}}}), out.string(),
       "Invalid dub take path: "},
  };
  for (const auto& c : cases) {
    Json r = export_mix(c.segs, 1000, c.output);
    ASSERT_TRUE(r.contains("error")) << c.output;
    EXPECT_EQ(r["error"].get<std::string>().rfind(c.prefix, 0), 0u) << r.dump();
  }
  // Three cases named this file as a valid output, so a refused take must leave nothing behind.
  EXPECT_FALSE(fs::exists(out));
  // A start has to be a whole number of milliseconds from zero up. 1500.5 is refused, not cut to
  // 1500.
  for (const Json& bad_start : {Json(1500.5), Json(-1)}) {
    Json r = export_mix(Json::array({{{"audioPath", a.string()}, {"startMs", bad_start}}}), 1000, out);
    EXPECT_TRUE(r.contains("error")) << bad_start;
  }
  // A segment of the wrong shape names the record once.
  Json shape = export_mix(Json::array({"a.wav"}), 1000, out);
  const std::string message = shape.value("error", "");
  EXPECT_NE(message.find("expected struct DubExportSegment"), std::string::npos) << message;
  EXPECT_EQ(message.find("struct struct"), std::string::npos) << message;
}

}  // namespace
}  // namespace tessaline::dubbing_export
