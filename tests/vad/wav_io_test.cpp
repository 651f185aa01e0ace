/*
 * Tests the WAV reader and writer against files assembled byte by byte from small string builders,
 * so the expected layout does not depend on the code under test. Malformed files are matched to
 * exact error texts, valid ones to exact sample values. The writer is compared with the same
 * builders, then read back through the reader. The last test needs the ffmpeg command and checks a
 * file from an independent writer.
 */
#include "vad/wav_io.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include "support/temp_dir.hpp"

namespace tessaline::vad {
namespace {

namespace fs = std::filesystem;

// Low byte first, as RIFF requires, whatever the byte order of the host.
std::string u16(unsigned v) { return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)}; }
std::string u32(std::uint32_t v) { return u16(v & 0xffff) + u16(v >> 16); }
// Adds no pad byte after an odd body; a caller that needs one appends it.
std::string chunk(const std::string& id, const std::string& body) {
  return id + u32(static_cast<std::uint32_t>(body.size())) + body;
}
// Byte rate and block size are derived from the other fields: mono 16-bit at 16000 Hz gives 32000
// and 2. `extra` makes the chunk longer than its basic 16 bytes.
std::string fmt_body(unsigned code, unsigned channels, std::uint32_t rate, unsigned bits,
                     const std::string& extra = "") {
  return u16(code) + u16(channels) + u32(rate) + u32(rate * channels * bits / 8) + u16(channels * bits / 8) +
         u16(bits) + extra;
}
// The RIFF size counts the four bytes of "WAVE" and the chunks, but not the eight bytes before
// them.
std::string riff(const std::string& chunks) { return "RIFF" + u32(4 + chunks.size()) + "WAVE" + chunks; }
std::string samples16(std::initializer_list<int> values) {
  std::string out;
  // The conversion to unsigned wraps negatives into two's complement, so -1 becomes ff ff.
  for (int v : values) out += u16(static_cast<unsigned>(v) & 0xffff);
  return out;
}

// Each test gets its own folder; within a test, `write` reuses one file name and replaces the
// earlier contents.
class WavTest : public ::testing::Test {
 protected:
  fs::path write(const std::string& bytes) {
    fs::path file = dir_.path() / "a.wav";
    // The unnamed stream is closed at the end of this statement, so the bytes are on file before
    // the reader opens it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return file;
  }
  // An accepted file yields "ok", which then shows up as a mismatch with the expected message.
  std::string error_of(const std::string& bytes) {
    auto r = read_wav_16k_mono(write(bytes));
    return r ? "ok" : r.error();
  }
  testing::TempDir dir_;
};

TEST_F(WavTest, RefusalsNameWhatWasFound) {
  const std::string pcm = fmt_body(1, 1, 16000, 16);
  // The order of checks is part of the contract. A stereo 44100 Hz 24-bit file is refused for its
  // channels, the mono one for its rate, and at 16000 Hz the bit depth is named. The first case
  // cuts the smallest complete file, 12 + 24 + 8 = 44 bytes, to 43. Several others carry filler so
  // that they pass that size check and reach the one they are meant for.
  struct Case {
    std::string bytes;
    std::string message;
  } cases[] = {
      {riff(chunk("fmt ", pcm) + chunk("data", "")).substr(0, 43), "WAV file too small"},
      {"RIFX" + riff(chunk("fmt ", pcm) + chunk("data", "")).substr(4),
       "Not a valid WAV file (missing RIFF/WAVE header)"},
      {riff(chunk("fmt ", pcm.substr(0, 14)) + chunk("data", samples16({1, 2, 3, 4, 5, 6, 7, 8}))),
       "Invalid fmt chunk size"},
      {riff(chunk("fmt ", fmt_body(3, 1, 16000, 32)) + chunk("data", "")),
       "Unsupported WAV format: 3 (expected PCM=1)"},
      {riff(chunk("fmt ", fmt_body(65534, 1, 16000, 16)) + chunk("data", "")),
       "Unsupported WAV format: 65534 (expected PCM=1)"},
      {riff(chunk("data", samples16({1, 2})) + chunk("fmt ", pcm)), "WAV file missing fmt chunk"},
      {riff(chunk("fmt ", pcm) + chunk("LIST", std::string(20, 'x'))), "WAV file missing data chunk"},
      {riff(chunk("LIST", std::string(40, 'x'))), "WAV file missing fmt chunk"},
      {riff(chunk("fmt ", fmt_body(1, 2, 44100, 24)) + chunk("data", "")), "Expected mono audio, got 2 channels"},
      {riff(chunk("fmt ", fmt_body(1, 1, 44100, 24)) + chunk("data", "")), "Expected 16kHz sample rate, got 44100"},
      {riff(chunk("fmt ", fmt_body(1, 1, 16000, 24)) + chunk("data", "")), "Expected 16-bit samples, got 24-bit"},
      // A format chunk cut off by the end of the file is refused, not read past the end.
      {riff(chunk("LIST", std::string(18, 'x'))) + "fmt " + u32(16) + u16(1) + u16(1),
       "WAV file truncated in fmt chunk"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.bytes), c.message) << c.message;
  // rfind with position 0 tests for a prefix; the rest of the message is left open.
  EXPECT_EQ(read_wav_16k_mono(dir_.path() / "missing.wav").error().rfind("Failed to read WAV file: ", 0), 0u);
}

TEST_F(WavTest, ReadsAroundOtherChunksAndOddPadding) {
  const std::string pcm = fmt_body(1, 1, 16000, 16);
  auto empty = read_wav_16k_mono(write(riff(chunk("fmt ", pcm) + chunk("data", ""))));
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->empty());

  // An odd LIST chunk is followed by a pad byte; an 18-byte fmt chunk carries an extension size.
  std::string file = riff(chunk("LIST", "abc") + std::string(1, '\0') + chunk("fmt ", pcm + u16(0)) +
                          chunk("data", samples16({-32768, 32767, 0, 16384})) + chunk("junk", "zz"));
  auto r = read_wav_16k_mono(write(file));
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 4u);
  // Samples are divided by 32768, so -32768 gives exactly -1 while 32767 stays just below 1. These
  // quotients are exact in a float, hence the plain equality.
  EXPECT_EQ((*r)[0], -1.0f);
  EXPECT_EQ((*r)[1], 0.999969482421875f);
  EXPECT_EQ((*r)[2], 0.0f);
  EXPECT_EQ((*r)[3], 0.5f);
}

TEST_F(WavTest, DataChunkClaimingMoreThanTheFileHoldsGivesWhatIsThere) {
  // The chunk claims 4 GiB but 21 bytes follow: ten whole samples and one stray byte, which is
  // dropped.
  std::string file = riff(chunk("fmt ", fmt_body(1, 1, 16000, 16))) + "data" + u32(0xffffffffu) +
                     samples16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) + "x";
  auto r = read_wav_16k_mono(write(file));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->size(), 10u);
  // Capacity shows that the buffer was sized from the bytes present and not from the claimed
  // length.
  EXPECT_EQ(r->capacity(), 10u);
  EXPECT_EQ((*r)[9], 10.0f / 32768.0f);
}

TEST_F(WavTest, WritesTheFixedHeaderAndConvertsSamples) {
  fs::path file = dir_.path() / "out.wav";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Values are clamped to -1..1, scaled by 32767 and truncated toward zero: 0.5 gives 16383.5,
  // stored as 16383. NaN becomes 0.
  ASSERT_TRUE(write_wav_16k_mono(file, std::vector<float>{1.5f, -1.5f, nan, 1.0f, -1.0f, 0.5f, -0.5f}));
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, riff(chunk("fmt ", fmt_body(1, 1, 16000, 16)) +
                        chunk("data", samples16({32767, -32767, 0, 32767, -32767, 16383, -16383}))));

  ASSERT_TRUE(write_wav_16k_mono(file, std::vector<float>{}));
  // An empty recording is still a valid file made of headers alone, and the reader accepts it.
  EXPECT_EQ(fs::file_size(file), 44u);
  auto empty = read_wav_16k_mono(file);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  // The folder "no" does not exist, so the file cannot be created.
  EXPECT_EQ(write_wav_16k_mono(dir_.path() / "no" / "x.wav", std::vector<float>{0.0f})
                .error()
                .rfind("Failed to write WAV chunk: ", 0),
            0u);
}

TEST_F(WavTest, RoundTripStaysWithinOneStep) {
  std::vector<float> values;
  for (int i = -1000; i <= 1000; ++i) values.push_back(static_cast<float>(i) / 1000.0f);
  fs::path file = dir_.path() / "rt.wav";
  ASSERT_TRUE(write_wav_16k_mono(file, values));
  auto back = read_wav_16k_mono(file);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), values.size());
  // Writing scales by 32767 and truncates, reading divides by 32768. Together they can lose up to
  // two steps of 1/32768, which is the 1/16384 allowed here.
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR((*back)[i], values[i], 1.0 / 16384) << i;
}

TEST_F(WavTest, RefusesMoreSamplesThanTheSizesDescribe) {
  // A span that claims one sample too many; the writer refuses before touching the data.
  const float one = 0.0f;
  // Just one float stands behind this span, so reading its elements would run out of bounds. The
  // refusal has to come from the length alone.
  std::span<const float> huge(&one, static_cast<std::size_t>(kMaxWavSamples + 1));
  auto r = write_wav_16k_mono(dir_.path() / "big.wav", huge);
  ASSERT_FALSE(r);
  // The largest count n for which 36 + 2n still fits a 32-bit RIFF size: 36 + 4294967258 =
  // 4294967294.
  EXPECT_NE(r.error().find("2147483629"), std::string::npos);
  // The refusal must also come before the file is created.
  EXPECT_FALSE(fs::exists(dir_.path() / "big.wav"));
}

TEST_F(WavTest, ReadsTheFileDebianFfmpegWrites) {
  fs::path file = dir_.path() / "ff.wav";
  std::string cmd =
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=16000:duration=0.5 "
      "-ac 1 -ar 16000 -c:a pcm_s16le '" +
      file.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Without a LIST chunk this file would not exercise the skipping of unknown chunks, so the test
  // stops here.
  ASSERT_NE(bytes.find("LIST"), std::string::npos) << "ffmpeg wrote no LIST chunk";
  auto r = read_wav_16k_mono(file);
  ASSERT_TRUE(r) << r.error();
  // Half a second at 16000 Hz.
  EXPECT_EQ(r->size(), 8000u);
  double peak = 0;
  for (float v : *r) peak = std::max(peak, std::fabs(static_cast<double>(v)));
  EXPECT_GT(peak, 0.1);
}

}  // namespace
}  // namespace tessaline::vad
