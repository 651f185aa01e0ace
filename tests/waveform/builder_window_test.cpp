/*
 * Covers the life of a waveform file: computing bucket levels, building the file from a WAV,
 * reading windows of it during and after the build, and deciding whether it can be reused. The
 * file is a 26-byte header followed by one level byte per bucket. During a build the header holds
 * a duration of 0, and the final count and duration appear at the end. Later tests put links,
 * FIFOs, folders and damaged files at the output path and check that builder, window reader and
 * reuse check neither follow nor hang on them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <vector>

#include "lib/unique_fd.hpp"
#include "support/temp_dir.hpp"
#include "support/time_limit.hpp"
#include "vad/wav_io.hpp"
#include "waveform/builder.hpp"
#include "waveform/reuse.hpp"
#include "waveform/waveform_file.hpp"
#include "waveform/window.hpp"

namespace tessaline::waveform {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a comparison with real contents fails
// instead of throwing.
std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Returns a default header on failure because the fatal ASSERT macros cannot be used in a function
// that returns a value.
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
  // The header goes in exactly as given, even where it contradicts `level_bytes`; the tests of
  // partial and damaged files depend on that. A duration of 0 stands for a build still under way.
  ASSERT_TRUE(write_waveform_header(fd.get(), duration_ms, 16000, bucket_ms, count));
  std::vector<std::uint8_t> levels(level_bytes);
  // Each level is its own index modulo 256, so the first byte of a window tells which bucket it
  // came from.
  for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<std::uint8_t>(i);
  ASSERT_EQ(::write(fd.get(), levels.data(), levels.size()), static_cast<ssize_t>(levels.size()));
}

// True when no writer's temporary file is left in the folder.
bool names_without_temporaries(const fs::path& folder) {
  // Looks at the folder's direct entries and does not descend into subfolders.
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".tmp") return false;
  }
  return true;
}

// One progress report, together with what a reader of the output path found at that moment.
struct Event {
  double ready_until;
  std::string status;
  WaveformHeader header_then;
  std::size_t window_bytes_then;
};

// Holds one output path per test and a build helper that records progress. `out_` is initialized
// from `dir_`, so `dir_` has to stay declared first.
class BuilderTest : public ::testing::Test {
 protected:
  fs::path wav(std::size_t samples, float value = 0.125f) {
    fs::path p = dir_.path() / "in.wav";
    EXPECT_TRUE(vad::write_wav_16k_mono(p, std::vector<float>(samples, value)));
    return p;
  }
  Result<BuiltWaveform> build(const fs::path& in, std::vector<Event>& events) {
    // 50 ms at 16 kHz is 800 samples, so the two bucket arguments must agree. The callback opens
    // the output by its path, which shows that partial results are visible under the final name
    // while the build runs.
    return build_waveform_file(in, out_, 50, 800, "m1", [&](const std::string& name, const Json& payload) {
      EXPECT_EQ(name, "waveform_progress");
      EXPECT_EQ(payload["mediaId"], "m1");
      // A reader during the build sees the header as of this report.
      auto window = read_waveform_window(out_, 0, 1000);
      // A failed window read is recorded as 0 bytes and so fails the later size checks.
      events.push_back({payload["readyUntilSec"].get<double>(), payload["status"].get<std::string>(), header_of(out_),
                        window ? window->size() : 0});
    });
  }
  testing::TempDir dir_;
  fs::path out_ = dir_.path() / "m1.tlwv";
};

TEST(WaveformLevel, LevelsOfConstantBuckets) {
  // The expected levels equal the RMS times 1020, truncated: 4096 / 32768 = 0.125 gives 127.5,
  // stored as 127. A quarter of full scale already reaches 255, and the sign of the samples does
  // not matter.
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
  // Twenty full buckets of 800 samples and one sample left over make 21 buckets. The duration is
  // rounded down, from 1000.06 to 1000 ms.
  auto built = build(wav(16001), events);
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(built->bucket_count, 21u);
  EXPECT_EQ(built->duration_ms, 1000u);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].ready_until, 1.0);
  EXPECT_EQ(events[0].status, "generating");
  // The report comes after one full second, when 20 buckets are in the file and the last,
  // one-sample bucket is not yet counted.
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
  // The explicit length keeps the zero bytes, which would otherwise end the string literal early.
  EXPECT_EQ(bytes.substr(0, 8), std::string("TLWV\x03\0\0\0", 8));
  // 0.125 RMS gives 127; the last one-sample bucket has the same level.
  EXPECT_EQ(static_cast<unsigned char>(bytes[26]), 127);
  EXPECT_EQ(static_cast<unsigned char>(bytes[46]), 127);
}

TEST_F(BuilderTest, ExactMultipleShortAndEmptyAudio) {
  std::vector<Event> events;
  // Exactly two seconds: the second report falls on the last sample, and no empty bucket follows.
  // The file is 26 + 40 = 66 bytes.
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
  // One sample short of a second, so no progress is reported. The partial bucket still counts,
  // giving 20, and 999.9 ms is rounded down.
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
  // The WAV reader's message reaches the caller unchanged.
  EXPECT_EQ(build(dir_.path() / "bad.wav", events).error(), "Not a valid WAV file (missing RIFF/WAVE header)");
}

TEST_F(BuilderTest, WindowCasesOnACompleteFile) {
  write_waveform(out_, 5000, 50, 100, 100);
  // The start is rounded down to a bucket and the end up: 0.049 to 0.051 s touches buckets 0 and
  // 1. A negative start counts as 0 and an end past the file stops at bucket 100. Empty, reversed
  // and out-of-range windows give no bytes and no error.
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
  // With a count of 0 in the header, the length of the file decides how many levels can be read.
  write_waveform(out_, 0, 50, 0, 37);
  EXPECT_EQ(read_waveform_window(out_, 0, 10)->size(), 37u);
  // A nonzero count wins over the file length, so the seven levels beyond it are not served.
  write_waveform(out_, 0, 50, 20, 27);
  EXPECT_EQ(read_waveform_window(out_, 0, 10)->size(), 20u);
  write_waveform(out_, 0, 50, 0, 0);
  EXPECT_TRUE(read_waveform_window(out_, 0, 10)->empty());
  // A header vouching for more buckets than the file holds gives what is there.
  write_waveform(out_, 1000, 50, 100, 30);
  // The window starts at bucket 20 and the file ends after 30 levels, which leaves ten.
  EXPECT_EQ(read_waveform_window(out_, 1.0, 9.0)->size(), 10u);
  // A waveform that does not exist yet is an empty window, not an error.
  EXPECT_TRUE(read_waveform_window(dir_.path() / "none.tlwv", 0, 10)->empty());

  std::ofstream(out_, std::ios::trunc) << "XLWV" << std::string(30, '\0');
  EXPECT_EQ(read_waveform_window(out_, 0, 10).error(), "Invalid waveform file magic");
  // The magic is right, but 10 bytes cannot hold the 26-byte header.
  std::ofstream(out_, std::ios::trunc) << "TLWV123456";
  EXPECT_EQ(read_waveform_window(out_, 0, 10).error().rfind("Failed to read header: ", 0), 0u);
}

TEST_F(BuilderTest, HugeBucketCountIsReadUnderASmallAddressSpace) {
  // The header claims over four billion levels while 500 are in the file.
  write_waveform(out_, 1, 10, 4294967295u, 500);
  // The body runs in a child process, so the lowered address space limit does not touch the other
  // tests. The child exits with 0 if it got exactly the 500 bytes present.
  EXPECT_EXIT(
      {
        // Leave room for what the process already maps, but not for a 4 GiB buffer.
        rlimit limit{};
        std::ifstream status("/proc/self/status");
        std::string key;
        std::uint64_t vm_kb = 0;
        while (status >> key) {
          // VmSize is given in kB. The limit is set 256 MiB above it, since a limit below the
          // current mapping would make even small allocations fail.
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

// A clean build's bytes for `bucket_ms`, made in a folder of its own.
std::string clean_build(const fs::path& in, std::uint16_t bucket_ms) {
  testing::TempDir elsewhere;
  // At 16 samples per millisecond, 50 ms buckets take 800 samples and 10 ms buckets 160. The null
  // callback means that no progress is reported.
  auto built = build_waveform_file(in, elsewhere.path() / "w.tlwv", bucket_ms, bucket_ms * 16u, "m1", nullptr);
  EXPECT_TRUE(built) << built.error();
  return file_bytes(elsewhere.path() / "w.tlwv");
}

TEST_F(BuilderTest, ABuildReplacesWhateverStandsAtTheNameAndNeverWritesThroughIt) {
  const fs::path in = wav(48000);
  const std::string expected = clean_build(in, 50);
  // Target of the first link; any write that went through the link would change its text.
  const fs::path outside = dir_.path() / "outside";
  std::ofstream(outside) << "untouched";
  struct Case {
    const char* name;
    std::function<void()> plant;
  } cases[] = {
      {"link to a file", [&] { fs::create_symlink(outside, out_); }},
      {"dangling link", [&] { fs::create_symlink(dir_.path() / "created-outside", out_); }},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(out_.c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    // Removes a link itself and not its target, so `outside` survives from case to case.
    fs::remove(out_);
    c.plant();
    // Opening a FIFO for writing can block until a reader appears, so a builder that opened the
    // planted name directly would hang here.
    auto built =
        testing::within_time_limit(c.name, [&] { return build_waveform_file(in, out_, 50, 800, "m1", nullptr); });
    ASSERT_TRUE(built) << c.name << ": " << built.error();
    EXPECT_FALSE(fs::is_symlink(out_)) << c.name;
    EXPECT_EQ(file_bytes(out_), expected) << c.name;
    EXPECT_EQ(file_bytes(outside), "untouched") << c.name;
    // Opening a dangling link with O_CREAT would create its target, and this catches that.
    EXPECT_FALSE(fs::exists(dir_.path() / "created-outside")) << c.name;
  }
}

TEST_F(BuilderTest, TwoBuildsOfOneFileLeaveOneWholeFileThatIsReusable) {
  const fs::path in = wav(16000 * 30);
  const fs::path source = dir_.path() / "source.mp4";
  std::ofstream(source) << "source";
  // Backdated by an hour so that the source is clearly older than the waveform built from it.
  fs::last_write_time(source, fs::file_time_type::clock::now() - std::chrono::hours(1));
  const std::string ten_ms = clean_build(in, 10), fifty_ms = clean_build(in, 50);
  // A 10 ms build pauses at its first progress report while a 50 ms build
  // of the same file runs from start to end; then the first one goes on.
  bool second_ran = false;
  auto first = build_waveform_file(in, out_, 10, 160, "m1", [&](const std::string&, const Json&) {
    // The 30 second input brings further reports after the first. The flag is set before the inner
    // build starts, so that build runs once.
    if (second_ran) return;
    second_ran = true;
    ASSERT_TRUE(build_waveform_file(in, out_, 50, 800, "m1", nullptr));
  });
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second_ran);
  const std::string now = file_bytes(out_);
  // Either build may win the name, but the bytes must match one clean build in full.
  EXPECT_TRUE(now == fifty_ms || now == ten_ms) << "a mix of two builds: " << now.size() << " bytes";
  // The reuse check is asked for the bucket size of whichever build won.
  const std::uint16_t bucket_ms = now == fifty_ms ? 50 : 10;
  const fs::path no_wav = dir_.path() / "no.wav";
  EXPECT_TRUE(is_waveform_reusable(out_, bucket_ms, source, no_wav));
  // Neither the winning nor the losing build may leave its temporary file behind.
  EXPECT_TRUE(names_without_temporaries(dir_.path()));
}

TEST_F(BuilderTest, OnlyAWholeFileIsReusable) {
  const fs::path in = wav(16000 * 3);
  const fs::path source = dir_.path() / "source.mp4";
  std::ofstream(source) << "source";
  fs::last_write_time(source, fs::file_time_type::clock::now() - std::chrono::hours(1));
  const fs::path no_wav = dir_.path() / "no.wav";
  const std::string whole = clean_build(in, 50);
  const fs::path elsewhere = dir_.path() / "whole.tlwv";
  std::ofstream(elsewhere, std::ios::binary) << whole;
  // Three seconds make 60 levels and 86 bytes. A file of 85 or 87 bytes is refused, so the size
  // must match the header's count exactly. The link is refused although its target is a whole
  // file.
  struct Case {
    const char* name;
    std::function<void()> make;
    bool reusable;
  } cases[] = {
      {"whole", [&] { std::ofstream(out_, std::ios::binary) << whole; }, true},
      {"one level short", [&] { std::ofstream(out_, std::ios::binary) << whole.substr(0, whole.size() - 1); }, false},
      {"one byte more", [&] { std::ofstream(out_, std::ios::binary) << whole << 'x'; }, false},
      {"link to a whole file", [&] { fs::create_symlink(elsewhere, out_); }, false},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(out_.c_str(), 0600), 0); }, false},
  };
  for (const auto& c : cases) {
    fs::remove(out_);
    c.make();
    // The limit turns a check that blocks while opening the FIFO into a failure instead of a stuck
    // test run.
    EXPECT_EQ(testing::within_time_limit(c.name, [&] { return is_waveform_reusable(out_, 50, source, no_wav); }),
              c.reusable)
        << c.name;
  }
}

TEST_F(BuilderTest, HostileFilesForTheWindowReader) {
  // A valid waveform, so the link to it can be refused for being a link and not for its contents.
  write_waveform(dir_.path() / "real.tlwv", 5000, 50, 100, 100);
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string error;
  } cases[] = {
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(out_.c_str(), 0600), 0); }, "Failed to open waveform file: not a regular file"},
      {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", out_); },
       "Failed to open waveform file: Too many levels of symbolic links"},
      {"link to a waveform", [&] { fs::create_symlink(dir_.path() / "real.tlwv", out_); },
       "Failed to open waveform file: Too many levels of symbolic links"},
      {"folder", [&] { fs::create_directory(out_); }, "Failed to open waveform file: Is a directory"},
  };
  for (const auto& c : cases) {
    // Also removes the output left by the case before; the folder case creates an empty one, which
    // this call can delete.
    fs::remove(out_);
    c.make();
    auto window = testing::within_time_limit(c.name, [&] { return read_waveform_window(out_, 0, 10); });
    ASSERT_FALSE(window) << c.name;
    EXPECT_EQ(window.error(), c.error) << c.name;
  }
  // A 3 GB sparse file still being built (bucketCount 0): the window is
  // bounded, whatever the file's length.
  fs::remove(out_);
  write_waveform(out_, 0, 10, 0, 0);
  // Extends the file without writing data, so the test needs hardly any disk space.
  fs::resize_file(out_, 3'000'000'000ull);
  // A billion seconds at 10 ms is 100 billion buckets, more than the file holds, and the header's
  // count of 0 sets no limit. That leaves kMaxWindowBytes as the bound.
  auto huge = testing::within_time_limit("a 3 GB window", [&] { return read_waveform_window(out_, 0, 1e9); });
  ASSERT_TRUE(huge) << huge.error();
  EXPECT_EQ(huge->size(), kMaxWindowBytes);
}

}  // namespace
}  // namespace tessaline::waveform
