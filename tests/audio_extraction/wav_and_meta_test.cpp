// The WAV length from its chunks, and reading the sidecar back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "audio_extraction/audio_fixture.hpp"
#include "audio_extraction/canonical_audio_meta.hpp"
#include "audio_extraction/wav_duration.hpp"
#include "support/temp_dir.hpp"
#include "support/time_limit.hpp"

namespace tessaline::media {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Emits the low byte first, the order in which RIFF stores its sizes. le32(4000000), which is
// 0x3D0900, gives the bytes 00 09 3D 00.
std::string le32(std::uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

// The expected times all follow from 32 bytes per millisecond, which is 16000 samples a second of
// 16-bit mono: 64 bytes give 2, 320000 give 10000, and 31 round down to 0.
TEST(WavDuration, WalksTheChunks) {
  struct Case {
    const char* label;
    std::string bytes;
    std::string expected;  // a number of ms, or the start of the error
  };
  // The body is filler, not a real format, and two of the measured files have no fmt chunk at all.
  // The durations must therefore come out without the rate being taken from here.
  const std::string fmt = "fmt " + le32(16) + std::string(16, '\1');
  // A RIFF chunk of odd size is followed by one pad byte that its size does not count. The 3-byte
  // LIST chunk has one, and a walk that missed it would read the next chunk id one byte early.
  // Where data claims 4000000 bytes but 320000 follow, the bytes present decide.
  const std::vector<Case> cases = {
      {"odd LIST chunk before data",
       "RIFF" + le32(0) + "WAVE" + fmt + "LIST" + le32(3) + "abc" + "\0"s + "data" + le32(64) + std::string(64, '\0'),
       "2"},
      {"data larger than the file", "RIFF" + le32(0) + "WAVE" + "data" + le32(4000000) + std::string(320000, '\0'),
       "10000"},
      {"31 bytes of data", "RIFF" + le32(0) + "WAVE" + "data" + le32(31) + std::string(31, '\0'), "0"},
      {"not RIFF", "RIFX" + le32(0) + "WAVE" + "data" + le32(0), "Not a valid WAV file"},
      {"no data chunk", "RIFF" + le32(0) + "WAVE" + fmt, "Failed to read chunk header: "},
      {"short header", "RIFF", "Failed to read RIFF header: "},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path path = dir.path() / "x.wav";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the reader opens the path.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    auto ms = wav_duration_ms(path);
    // The first character picks the check: a digit means a duration, anything else the start of an
    // error.
    if (std::isdigit(static_cast<unsigned char>(c.expected[0]))) {
      ASSERT_TRUE(ms.ok()) << ms.error();
      EXPECT_EQ(std::to_string(*ms), c.expected);
    } else {
      ASSERT_FALSE(ms.ok());
      EXPECT_EQ(ms.error().rfind(c.expected, 0), 0u) << ms.error();
    }
  }
  auto missing = wav_duration_ms(dir.path() / "none.wav");
  ASSERT_FALSE(missing.ok());
  // The cause is the system's text for ENOENT, so the whole message can be compared here.
  EXPECT_EQ(missing.error(), "Failed to stat canonical WAV: No such file or directory");

  // What else can stand at a canonical WAV's name is refused at once.
  const fs::path fifo = dir.path() / "fifo.wav";
  // Opening a FIFO for reading normally blocks until a writer comes, and none does. That is why
  // the calls below run under a time limit.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // x.wav is still there from the loop above, so the link has a target and the refusal is about
  // the link itself.
  fs::create_symlink(dir.path() / "x.wav", dir.path() / "link.wav");
  for (const auto& [path, error] : std::vector<std::pair<fs::path, std::string>>{
           {fifo, "Failed to open canonical WAV: not a regular file"},
           {dir.path() / "link.wav", "Failed to open canonical WAV: Too many levels of symbolic links"}}) {
    auto ms = testing::within_time_limit(path.string(), [&] { return wav_duration_ms(path); });
    ASSERT_FALSE(ms.ok()) << path;
    EXPECT_EQ(ms.error(), error);
  }
}

// An object is read by member name in whatever order, and an unknown member such as
// sourceSizeBytes is passed over. An array is read by position: duration, offset, rate, channels.
// Either way the reply has one fixed order, and a whole offset such as 12 comes back as 12.0.
TEST(CanonicalAudioMetaReader, AcceptsObjectsAndArraysOfTheFourMembers) {
  struct Case {
    const char* json;
    const char* expected;  // compact reply, or the error
  };
  const Case cases[] = {
      {R"({"channels":1,"sampleRate":16000,"syncOffsetMs":12,"durationMs":5,"sourceSizeBytes":3})",
       R"({"durationMs":5,"syncOffsetMs":12.0,"sampleRate":16000,"channels":1})"},
      {R"([7, 0.0, 16000, 1])", R"({"durationMs":7,"syncOffsetMs":0.0,"sampleRate":16000,"channels":1})"},
      {R"([7, 0.0, 16000])", "invalid length 3, expected struct CanonicalAudioMeta with 4 elements"},
      {R"({"durationMs":5,"syncOffsetMs":0,"sampleRate":16000})", "missing field `channels`"},
      {R"({"durationMs":-5,"syncOffsetMs":0,"sampleRate":16000,"channels":1})",
       "invalid value: integer `-5`, expected u64"},
      {R"({"durationMs":5,"durationMs":6,"syncOffsetMs":0,"sampleRate":16000,"channels":1})",
       "duplicate field `durationMs`"},
      {R"("text")", "invalid type: string \"text\", expected struct CanonicalAudioMeta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto meta = parse_canonical_audio_meta(c.json);
    // One comparison serves both outcomes, so a case that fails where a value was expected shows
    // its error text.
    EXPECT_EQ(meta.ok() ? meta->to_json().dump() : meta.error(), c.expected);
  }
  EXPECT_FALSE(parse_canonical_audio_meta("{\"durationMs\":1} x").ok());
  EXPECT_FALSE(parse_canonical_audio_meta("[1, 0.0, 16000, 1, \"\xff\"]").ok());
}

class CanonicalAudioMetaFile : public testing::AudioFixture {};

// Walks one sidecar path through its states: absent, cut short, followed by extra bytes, and a
// FIFO. The first read must leave the audio directory in place and empty.
TEST_F(CanonicalAudioMetaFile, ReadingMetadataNeverExtracts) {
  auto meta = read_canonical_audio_meta("u1", "p1", "m1");
  ASSERT_FALSE(meta.ok());
  EXPECT_EQ(meta.error(), "Canonical audio sidecar not found");
  EXPECT_TRUE(fs::is_directory(audio_dir()));
  EXPECT_TRUE(fs::is_empty(audio_dir()));

  std::ofstream(audio_dir() / "m1.wav.meta.json") << "{\"durationMs\":";
  meta = read_canonical_audio_meta("u1", "p1", "m1");
  ASSERT_FALSE(meta.ok());
  EXPECT_EQ(meta.error().rfind("Failed to parse canonical audio sidecar: ", 0), 0u) << meta.error();

  // Bytes after the JSON are refused, a NUL among them too (the parser
  // alone would take a NUL for the end of the text).
  for (const std::string& tail : {"\0garbage"s, " x"s, "\0"s}) {
    // The JSON before the tail is complete and has all four members, so only the tail can cause
    // the refusal. The tails are std::string literals, which keep the NUL and what follows it.
    std::ofstream(audio_dir() / "m1.wav.meta.json", std::ios::binary | std::ios::trunc)
        << R"({"durationMs":1,"syncOffsetMs":0.0,"sampleRate":16000,"channels":1})" << tail;
    meta = read_canonical_audio_meta("u1", "p1", "m1");
    ASSERT_FALSE(meta.ok()) << tail.size();
    EXPECT_EQ(meta.error().rfind("Failed to parse canonical audio sidecar: ", 0), 0u) << meta.error();
  }
  // mkfifo fails on a name that exists, so the regular sidecar has to go first.
  fs::remove(audio_dir() / "m1.wav.meta.json");
  ASSERT_EQ(::mkfifo((audio_dir() / "m1.wav.meta.json").c_str(), 0600), 0);
  meta = testing::within_time_limit("a FIFO sidecar", [] { return read_canonical_audio_meta("u1", "p1", "m1"); });
  ASSERT_FALSE(meta.ok());
  EXPECT_EQ(meta.error(), "Failed to read canonical audio sidecar: not a regular file");

  // The second id is empty and the third holds a space; the error that comes back is the one about
  // media_id.
  auto bad_ids = read_canonical_audio_meta("u1", "", "m 1");
  ASSERT_FALSE(bad_ids.ok());
  EXPECT_EQ(bad_ids.error(), "media_id contains unsupported characters");
}

}  // namespace
}  // namespace tessaline::media
