// The three ffprobe requests on media made by Debian's ffmpeg.
#include "media_probe/ffprobe_requests.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "media/lavfi_media.hpp"
#include "support/temp_dir.hpp"

namespace tessaline::media {
namespace {

using testing::TempDir;

TEST(FfprobeRequests, ReadAnAudioStream) {
  TempDir dir;
  // ALAC is used because it adds no priming delay, so the stream starts at exactly 0.5 s.
  auto mp4 = testing::make_tone_file(dir.path(), "clip.mp4", 2.0, true, 0.5, "alac");
  auto codec = probe_audio_codec(mp4.string());
  ASSERT_TRUE(codec.ok()) << codec.error();
  EXPECT_EQ(*codec, "alac");
  auto start = probe_audio_start_time(mp4.string());
  ASSERT_TRUE(start.ok()) << start.error();
  // The start time is passed on as ffprobe's text, six decimals included, not as a number.
  EXPECT_EQ(*start, "0.500000");
  auto duration = probe_source_duration_ms(mp4.string());
  ASSERT_TRUE(duration.ok()) << duration.error();
  // The tone's own two seconds in milliseconds: the delay is not added, though the audio ends at
  // 2.5 s.
  EXPECT_EQ(*duration, 2000u);
}

TEST(FfprobeRequests, VideoWithoutAudioHasNoCodecButTheContainersDuration) {
  TempDir dir;
  testing::make_media({"-f", "lavfi", "-i", "testsrc=size=32x24:rate=10:duration=1.5", "-c:v", "mpeg4",
                       (dir.path() / "silent.mp4").string()});
  const std::string path = (dir.path() / "silent.mp4").string();
  auto codec = probe_audio_codec(path);
  ASSERT_TRUE(codec.ok()) << codec.error();
  // No audio stream is a successful answer without a value, which callers must tell apart from a
  // failed probe.
  EXPECT_FALSE(codec->has_value());
  auto duration = probe_source_duration_ms(path);
  ASSERT_TRUE(duration.ok()) << duration.error();
  // There is no audio stream to measure here, so 1.5 s comes from the container.
  EXPECT_EQ(*duration, 1500u);
}

TEST(FfprobeRequests, AFileThatIsNotMediaFailsWithFfprobesOwnText) {
  TempDir dir;
  auto text = dir.path() / "notes.txt";
  std::ofstream(text) << "plain words\n";
  auto codec = probe_audio_codec(text.string());
  ASSERT_FALSE(codec.ok());
  EXPECT_EQ(codec.error().rfind("ffprobe exited with error: ", 0), 0u) << codec.error();
  // The final newline shows that ffprobe's text is passed on untrimmed.
  EXPECT_EQ(codec.error().back(), '\n');
}

}  // namespace
}  // namespace tessaline::media
