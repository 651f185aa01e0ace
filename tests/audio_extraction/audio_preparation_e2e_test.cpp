// The two audio preparation commands through the command tool.
#include <gtest/gtest.h>

#include "media/lavfi_media.hpp"
#include "media/sidecar.hpp"
#include "support/invoke_process.hpp"
#include "support/temp_dir.hpp"

namespace tessaline::testing {
namespace {

// One session carries seven commands whose order matters: preparing before a user is set, asking
// for metadata before any audio exists, then the successful pair and two refused inputs. Replies
// are matched by position.
TEST(AudioPreparationSession, PreparesAudioAndAnswersItsSidecar) {
  TempDir data;
  TempDir media;
  // The 2.0 and 0.5 given here come back below as 2000 ms of audio and a syncOffsetMs of 500.0.
  const auto source = make_tone_file(media.path(), "clip.mp4", 2.0, true, 0.5, "alac");
  const Json prepare = {{"projectId", "p1"}, {"mediaId", "m1"}, {"filePath", source.string()}};
  const Json meta_args = {{"projectId", "p1"}, {"mediaId", "m1"}};
  auto result = invoke_session(
      {
          {{"cmd", "preprocess_subtitle_audio"}, {"args", prepare}},
          {{"cmd", "set_current_user"}, {"args", {{"userId", "u1"}}}},
          {{"cmd", "get_canonical_audio_meta"}, {"args", meta_args}},
          {{"cmd", "preprocess_subtitle_audio"}, {"args", prepare}},
          {{"cmd", "get_canonical_audio_meta"}, {"args", meta_args}},
          {{"cmd", "preprocess_subtitle_audio"},
           {"args", {{"projectId", "p1"}, {"mediaId", "m 1"}, {"filePath", source.string()}}}},
          {{"cmd", "preprocess_subtitle_audio"},
           {"args", {{"projectId", "p1"}, {"mediaId", "m1"}, {"filePath", "clip.mp4"}}}},
      },
      {{"XDG_DATA_HOME", data.path().string()}});
  // Refused commands answer with an error line and do not end the session, so the exit code is
  // still 0.
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // One reply line per command; the indexes below depend on it.
  ASSERT_EQ(result.lines().size(), 7u) << result.out;
  auto lines = result.lines();
  EXPECT_EQ(lines[0], Json({{"error", "No user is currently authenticated. Please log in."}}));
  EXPECT_EQ(lines[2], Json({{"error", "Canonical audio sidecar not found"}}));

  const Json &prepared = lines[3];
  const std::string wav = (data.path() / "com.tessaline.desktop/users/u1/artifacts/p1/audio/m1.wav").string();
  EXPECT_EQ(prepared["audioFilePath"], wav);
  EXPECT_EQ(prepared["audioDurationMs"], 2000) << "the audio stream's own duration";
  // An independent program hashes the finished file, so the reported digest is not checked against
  // the product's own code.
  auto sum = media::run_sidecar("sha256sum", "sha256sum", {wav});
  ASSERT_TRUE(sum.ok()) << sum.error();
  // sha256sum prints 64 hex digits and then the file name.
  EXPECT_EQ(prepared["audioSha256"], sum->substr(0, 64));
  EXPECT_EQ(prepared["audioSizeBytes"], std::filesystem::file_size(wav));

  // The reply is compact, without the sidecar's recorded source.
  const std::string meta_line = result.out.substr(result.out.find("{\"durationMs\""));
  // Raw text is compared because parsed JSON would hide spacing and could hide key order. The
  // duration is taken from the reply itself, so this fixes the shape and the other values, not the
  // duration.
  EXPECT_EQ(meta_line.substr(0, meta_line.find('\n')),
            "{\"durationMs\":" + std::to_string(lines[4]["durationMs"].get<std::uint64_t>()) +
                ",\"syncOffsetMs\":500.0,\"sampleRate\":16000,\"channels\":1}");
  // The space in "m 1" is what gets refused, before the source is looked at.
  EXPECT_EQ(lines[5], Json({{"error", "media_id contains unsupported characters"}}));
  // "clip.mp4" exists in the media folder, but a relative name is refused whatever it points to.
  EXPECT_EQ(lines[6], Json({{"error", "Source path must be absolute"}}));
}

}  // namespace
}  // namespace tessaline::testing
