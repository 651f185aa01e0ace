#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "lib/unique_fd.hpp"
#include "support/temp_dir.hpp"
#include "vad/wav_io.hpp"
#include "waveform/builder.hpp"
#include "waveform/waveform_file.hpp"
#include "waveform/window.hpp"

namespace tessaline::waveform {
namespace {

namespace fs = std::filesystem;

std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

WaveformHeader header_of(const fs::path& p) {
  UniqueFd fd(::open(p.c_str(), O_RDONLY));
  auto h = read_waveform_header(fd.get());
  EXPECT_TRUE(h) << h.error();
  return h ? *h : WaveformHeader{};
}

// A waveform file with the given header fields and level bytes.
void write_waveform(const fs::path& p, std::uint64_t duration_ms, std::uint16_t bucket_ms, std::uint32_t count,
                    std::size_t level_bytes) {
  UniqueFd fd(::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
  ASSERT_TRUE(write_waveform_header(fd.get(), duration_ms, 16000, bucket_ms, count));
  std::vector<std::uint8_t> levels(level_bytes);
  for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<std::uint8_t>(i);
  ASSERT_EQ(::write(fd.get(), levels.data(), levels.size()), static_cast<ssize_t>(levels.size()));
}

struct Event {
  double ready_until;
  std::string status;
  WaveformHeader header_then;
  std::size_t window_bytes_then;
};

class BuilderTest : public ::testing::Test {
 protected:
  fs::path wav(std::size_t samples, float value = 0.125f) {
    fs::path p = dir_.path() / "in.wav";
    EXPECT_TRUE(vad::write_wav_16k_mono(p, std::vector<float>(samples, value)));
    return p;
  }
  Result<BuiltWaveform> build(const fs::path& in, std::vector<Event>& events) {
    return build_waveform_file(in, out_, 50, 800, "m1", [&](const std::string& name, const Json& payload) {
      EXPECT_EQ(name, "waveform_progress");
      EXPECT_EQ(payload["mediaId"], "m1");
      // A reader during the build sees the header as of this report.
      auto window = read_waveform_window(out_, 0, 1000);
      events.push_back({payload["readyUntilSec"].get<double>(), payload["status"].get<std::string>(), header_of(out_),
                        window ? window->size() : 0});
    });
  }
  testing::TempDir dir_;
  fs::path out_ = dir_.path() / "m1.tlwv";
};

TEST(WaveformLevel, LevelsOfConstantBuckets) {
  struct Case {
    int sample;
    int level;
  } cases[] = {{8192, 255}, {-8192, 255}, {4096, 127}, {3277, 102}, {1000, 31}, {0, 0}};
  for (const auto& c : cases) {
    std::vector<float> bucket(800, static_cast<float>(c.sample) / 32768.0f);
    EXPECT_EQ(bucket_level(bucket), c.level) << c.sample;
  }
}

TEST_F(BuilderTest, SixteenThousandAndOneSamples) {
  std::vector<Event> events;
  auto built = build(wav(16001), events);
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(built->bucket_count, 21u);
  EXPECT_EQ(built->duration_ms, 1000u);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].ready_until, 1.0);
  EXPECT_EQ(events[0].status, "generating");
  EXPECT_EQ(events[0].header_then.bucket_count, 20u);
  EXPECT_EQ(events[0].header_then.duration_ms, 0u);
  EXPECT_EQ(events[0].window_bytes_then, 20u);
  const auto h = header_of(out_);
  EXPECT_EQ(h.bucket_count, 21u);
  EXPECT_EQ(h.duration_ms, 1000u);
  EXPECT_EQ(h.version, 3);
  EXPECT_EQ(h.sample_rate, 16000u);
  EXPECT_EQ(h.bucket_ms, 50);
  const auto bytes = file_bytes(out_);
  ASSERT_EQ(bytes.size(), 26u + 21u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("TLWV\x03\0\0\0", 8));
  // 0.125 RMS gives 127; the last one-sample bucket has the same level.
  EXPECT_EQ(static_cast<unsigned char>(bytes[26]), 127);
  EXPECT_EQ(static_cast<unsigned char>(bytes[46]), 127);
}

TEST_F(BuilderTest, ExactMultipleShortAndEmptyAudio) {
  std::vector<Event> events;
  auto built = build(wav(32000), events);
  ASSERT_TRUE(built);
  EXPECT_EQ(built->bucket_count, 40u);
  EXPECT_EQ(built->duration_ms, 2000u);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].ready_until, 1.0);
  EXPECT_EQ(events[1].ready_until, 2.0);
  EXPECT_EQ(events[1].header_then.bucket_count, 40u);
  EXPECT_EQ(fs::file_size(out_), 66u);

  events.clear();
  built = build(wav(15999), events);
  ASSERT_TRUE(built);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(built->duration_ms, 999u);
  EXPECT_EQ(built->bucket_count, 20u);

  built = build(wav(0), events);
  ASSERT_TRUE(built);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(built->duration_ms, 0u);
  EXPECT_EQ(built->bucket_count, 0u);
  EXPECT_EQ(fs::file_size(out_), 26u);

  std::ofstream(dir_.path() / "bad.wav") << "not a wav file at all, but long enough to pass the size check.";
  EXPECT_EQ(build(dir_.path() / "bad.wav", events).error(), "Not a valid WAV file (missing RIFF/WAVE header)");
}

TEST_F(BuilderTest, WindowCasesOnACompleteFile) {
  write_waveform(out_, 5000, 50, 100, 100);
  struct Case {
    double start, end;
    std::size_t first, count;
  } cases[] = {
      {1.0, 2.0, 20, 20}, {0.049, 0.051, 0, 2}, {0, 0.05, 0, 1},  {2.5, 2.5, 0, 0},
      {-3.0, 0.1, 0, 2},  {4.0, 9.0, 80, 20},   {6.0, 9.0, 0, 0}, {2.0, 1.0, 0, 0},
  };
  for (const auto& c : cases) {
    auto bytes = read_waveform_window(out_, c.start, c.end);
    ASSERT_TRUE(bytes) << bytes.error();
    ASSERT_EQ(bytes->size(), c.count) << c.start << " " << c.end;
    if (c.count > 0) {
      EXPECT_EQ((*bytes)[0], c.first);
    }
  }
}

TEST_F(BuilderTest, WindowsOfPartialMissingAndDamagedFiles) {
  write_waveform(out_, 0, 50, 0, 37);
  EXPECT_EQ(read_waveform_window(out_, 0, 10)->size(), 37u);
  write_waveform(out_, 0, 50, 20, 27);
  EXPECT_EQ(read_waveform_window(out_, 0, 10)->size(), 20u);
  write_waveform(out_, 0, 50, 0, 0);
  EXPECT_TRUE(read_waveform_window(out_, 0, 10)->empty());
  // A header vouching for more buckets than the file holds gives what is there.
  write_waveform(out_, 1000, 50, 100, 30);
  EXPECT_EQ(read_waveform_window(out_, 1.0, 9.0)->size(), 10u);
  EXPECT_TRUE(read_waveform_window(dir_.path() / "none.tlwv", 0, 10)->empty());

  std::ofstream(out_, std::ios::trunc) << "XLWV" << std::string(30, '\0');
  EXPECT_EQ(read_waveform_window(out_, 0, 10).error(), "Invalid waveform file magic");
  std::ofstream(out_, std::ios::trunc) << "TLWV123456";
  EXPECT_EQ(read_waveform_window(out_, 0, 10).error().rfind("Failed to read header: ", 0), 0u);
}

TEST_F(BuilderTest, HugeBucketCountIsReadUnderASmallAddressSpace) {
  write_waveform(out_, 1, 10, 4294967295u, 500);
  EXPECT_EXIT(
      {
        // Leave room for what the process already maps, but not for a 4 GiB buffer.
        rlimit limit{};
        std::ifstream status("/proc/self/status");
        std::string key;
        std::uint64_t vm_kb = 0;
        while (status >> key) {
          if (key == "VmSize:") {
            status >> vm_kb;
            break;
          }
        }
        limit.rlim_cur = limit.rlim_max = (vm_kb + 256 * 1024) * 1024;
        setrlimit(RLIMIT_AS, &limit);
        auto bytes = read_waveform_window(out_, 0, 1e12);
        std::_Exit(bytes && bytes->size() == 500 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tessaline::waveform
