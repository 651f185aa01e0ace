/*
 * Builds ffmpeg command lines for small synthetic clips and runs them through the sidecar runner.
 * The tone builder puts its inputs first, then the codec options and the output path, because
 * ffmpeg ties each option to the input or output that follows it.
 */
#include "media/lavfi_media.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "media/sidecar.hpp"

namespace tessaline::testing {

void make_media(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"-v", "error", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  auto out = media::run_sidecar("ffmpeg", "ffmpeg", all);
  ASSERT_TRUE(out.ok()) << out.error();
}

std::filesystem::path make_tone_file(const std::filesystem::path& dir, const std::string& name, double seconds,
                                     bool video, double audio_delay_s, const std::string& audio_codec) {
  std::filesystem::path out = dir / name;
  std::ostringstream length;
  length << seconds;
  std::vector<std::string> args;
  if (video) args = {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=" + length.str()};
  if (audio_delay_s > 0) {
    // Shifts the audio input's timestamps, so its stream starts at the delay.
    std::ostringstream delay;
    delay << audio_delay_s;
    // Must come before the sine's own -i to act on that input alone; a video input already in the
    // list keeps its start at 0.
    args.insert(args.end(), {"-itsoffset", delay.str()});
  }
  args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + length.str()});
  if (video) args.insert(args.end(), {"-c:v", "mpeg4"});
  args.insert(args.end(), {"-c:a", audio_codec, out.string()});
  make_media(args);
  return out;
}

}  // namespace tessaline::testing
