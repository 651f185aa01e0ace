/*
 * Builds small clips with ffmpeg, probes them, and checks the metadata, the needsCliDecode flag
 * and the error texts that come back. The fixture makes the files once, in a directory its tests
 * share and only read. Most tests go through probe_video_native; the audio-only test also calls
 * probe_media_duration, which needs no video stream. The frame rate rule is checked apart, on
 * plain numbers and without media.
 */
#include "renderer/probe.hpp"

#include <gtest/gtest.h>

#include "media_fixtures.hpp"
#include "support/temp_dir.hpp"

namespace tessaline::renderer {
namespace {

class ProbeMedia : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the encoding cost is paid a single time. A
  // failed ASSERT here returns early and leaves the later files unmade.
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir;
    const std::string video = "-f lavfi -i testsrc=s=320x240:r=25:d=2 ";
    const std::string tone = "-f lavfi -i sine=d=2 ";
    // The explicit maps keep both tones: without them ffmpeg would pick one audio stream, and the
    // expected audioStreamCount of 2 would not hold.
    ASSERT_TRUE(testing::make_with_ffmpeg(video + tone +
                                          "-f lavfi -i sine=f=880:d=2 -map 0 -map 1 -map 2 "
                                          "-c:v libx264 -pix_fmt yuv420p -c:a aac " +
                                          path("two_audio.mp4")));
    // Opus goes into MP4 here and into MKV next with the same encoder settings, so the two cases
    // differ in their container alone.
    ASSERT_TRUE(
        testing::make_with_ffmpeg(video + tone + "-c:v libx264 -pix_fmt yuv420p -c:a libopus " + path("opus.mp4")));
    ASSERT_TRUE(
        testing::make_with_ffmpeg(video + tone + "-c:v libx264 -pix_fmt yuv420p -c:a libopus " + path("opus.mkv")));
    ASSERT_TRUE(testing::make_with_ffmpeg(video + "-c:v libx264 -pix_fmt yuv420p " + path("silent.mp4")));
    ASSERT_TRUE(testing::make_with_ffmpeg(tone + "-c:a libopus " + path("tone.ogg")));
    // Frames at 1/25 s steps that jump by a whole second midway.
    ASSERT_TRUE(testing::make_with_ffmpeg(video +
                                          "-vf \"setpts='N/25/TB+if(gte(N,25),1/TB,0)'\" -fps_mode vfr "
                                          "-c:v libx264 -pix_fmt yuv420p " +
                                          path("variable.mp4")));
  }
  static void TearDownTestSuite() { delete dir_; }
  static std::string path(const char* name) { return (dir_->path() / name).string(); }
  static inline testing::TempDir* dir_ = nullptr;
};

TEST_F(ProbeMedia, ThirteenKeysInOrder) {
  auto info = probe_video_native(path("two_audio.mp4"));
  ASSERT_TRUE(info.ok()) << info.error();
  std::vector<std::string> keys;
  // Key order is part of the contract. A map sorted by key would start with audioCodec, so Json
  // has to keep insertion order for this to pass.
  for (auto it = info->begin(); it != info->end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"width", "height", "duration", "fps", "fpsNumerator", "fpsDenominator",
                                            "timebaseNumerator", "timebaseDenominator", "codec", "pixFmt",
                                            "audioStreamCount", "audioCodec", "needsCliDecode"}));
  EXPECT_EQ((*info)["width"], 320);
  EXPECT_EQ((*info)["height"], 240);
  // The tolerance leaves room for audio, which is coded in whole frames and can run slightly past
  // two seconds.
  EXPECT_NEAR((*info)["duration"].get<double>(), 2.0, 0.1);
  EXPECT_EQ((*info)["fps"], 25.0);
  EXPECT_EQ((*info)["fpsNumerator"], 25);
  EXPECT_EQ((*info)["fpsDenominator"], 1);
  EXPECT_EQ((*info)["codec"], "h264");
  EXPECT_EQ((*info)["pixFmt"], "yuv420p");
  EXPECT_EQ((*info)["audioStreamCount"], 2);
  EXPECT_EQ((*info)["audioCodec"], "aac");
  EXPECT_EQ((*info)["needsCliDecode"], false);
}

TEST_F(ProbeMedia, FlagsOpusInMp4AndVariableRate) {
  // Two independent triggers: Opus in MP4 sets the flag while Opus in MKV does not, and
  // variable.mp4 sets it with no audio at all. The codec is held as Json so that a file without
  // audio can expect null.
  struct Case {
    const char* file;
    bool needs_cli;
    Json audio_codec;
  } cases[] = {{"opus.mp4", true, "opus"},
               {"opus.mkv", false, "opus"},
               {"silent.mp4", false, nullptr},
               {"variable.mp4", true, nullptr}};
  for (const auto& c : cases) {
    auto info = probe_video_native(path(c.file));
    ASSERT_TRUE(info.ok()) << c.file << ": " << info.error();
    EXPECT_EQ((*info)["needsCliDecode"], c.needs_cli) << c.file;
    EXPECT_EQ((*info)["audioCodec"], c.audio_codec) << c.file;
  }
}

TEST_F(ProbeMedia, AudioOnlyHasDurationButNoVideo) {
  auto info = probe_video_native(path("tone.ogg"));
  ASSERT_FALSE(info.ok());
  EXPECT_EQ(info.error(), "No video stream found");
  // The file just refused for lacking video still yields its length.
  auto seconds = probe_media_duration(path("tone.ogg"));
  ASSERT_TRUE(seconds.ok()) << seconds.error();
  EXPECT_NEAR(*seconds, 2.0, 0.1);
  auto missing = probe_media_duration(path("none.ogg"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Failed to open " + path("none.ogg") + ": No such file or directory");
}

TEST(VariableRate, StrictTwentyPercentRule) {
  // The gap is measured against the first rate: 29.97 to 30 is about 0.1 %, 24 to 60 is 150 %, and
  // 25 to 30 is 5 / 25, which sits on the limit and does not count.
  EXPECT_FALSE(is_variable_frame_rate(30000.0 / 1001, 30));
  EXPECT_TRUE(is_variable_frame_rate(24, 60));
  // With a first rate of 0 there is no ratio to take, so the second rate decides: 90000 counts as
  // variable, 25 does not.
  EXPECT_TRUE(is_variable_frame_rate(0, 90000));
  EXPECT_FALSE(is_variable_frame_rate(25, 30));  // exactly 20 %
  EXPECT_FALSE(is_variable_frame_rate(0, 25));
}

}  // namespace
}  // namespace tessaline::renderer
