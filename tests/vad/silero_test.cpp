/*
 * Checks the speech detector from its embedded model up: the model bytes are hashed against a
 * pinned SHA-256, then detection runs on audio with no speech and on synthesized speech placed at
 * known offsets. Positions and lengths are in samples at 16 kHz. The speech case runs the
 * espeak-ng and ffmpeg commands, and `spoken` throws when they fail.
 */
#include "vad/silero.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>

#include "support/temp_dir.hpp"
#include "vad/silero_model.hpp"
#include "vad/speech_audio.hpp"

namespace tessaline::vad {
namespace {

TEST(SileroModel, EmbeddedBytesHaveThePinnedHash) {
  auto model = silero_model_bytes();
  ASSERT_EQ(model.size(), 2327524u);
  unsigned char digest[32];
  unsigned int length = 0;
  ASSERT_EQ(EVP_Digest(model.data(), model.size(), digest, &length, EVP_sha256(), nullptr), 1);
  char hex[65];
  // Two digits and a terminator per step; the next step overwrites the terminator, and the last
  // one lands in hex[64].
  for (unsigned i = 0; i < 32; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  EXPECT_EQ(std::string(hex), TESSALINE_SILERO_SHA256);
}

TEST(SileroDetection, ShortOrSilentAudioHasNoSpeech) {
  // One sample short of a 512-sample window, so even a loud signal has nothing to score.
  auto none = detect_speech_segments(std::vector<float>(511, 0.5f), 0.3f, 1600, 4800);
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());
  auto silent = detect_speech_segments(std::vector<float>(16000 * 3, 0.0f), 0.3f, 1600, 4800);
  ASSERT_TRUE(silent) << silent.error();
  EXPECT_TRUE(silent->empty());
}

TEST(SileroDetection, FindsSpeechWhereItWasPlacedAndRepeatsItself) {
  testing::TempDir dir;
  const auto words = testing::spoken(dir.path(), "The quick brown fox jumps over the lazy dog near the river bank");
  ASSERT_GT(words.size(), 16000u);
  // 3 s silence, speech, 5 s silence, speech, 3 s silence.
  std::vector<float> audio(48000, 0.0f);
  const std::uint64_t first = audio.size();
  audio.insert(audio.end(), words.begin(), words.end());
  audio.insert(audio.end(), 80000, 0.0f);
  const std::uint64_t second = audio.size();
  audio.insert(audio.end(), words.begin(), words.end());
  audio.insert(audio.end(), 48000, 0.0f);

  auto found = detect_speech_segments(audio, 0.3f, 1600, 4800);
  ASSERT_TRUE(found) << found.error();
  ASSERT_FALSE(found->empty());
  // A quarter of a second, 4000 samples. It is added to s.start below rather than taken from the
  // offset, which keeps the unsigned arithmetic from wrapping.
  const std::uint64_t slack = 16000 / 4;
  for (const auto& s : *found) {
    const bool in_first = s.start + slack >= first && s.end <= first + words.size() + slack;
    const bool in_second = s.start + slack >= second && s.end <= second + words.size() + slack;
    EXPECT_TRUE(in_first || in_second) << s.start << "-" << s.end;
  }
  // Both placements are covered for most of their length.
  for (std::uint64_t at : {first, second}) {
    std::uint64_t covered = 0;
    for (const auto& s : *found) {
      const auto lo = std::max(s.start, at), hi = std::min(s.end, at + words.size());
      // Without the test, a segment that misses this placement would wrap the unsigned difference
      // to a huge count.
      if (hi > lo) covered += hi - lo;
    }
    EXPECT_GT(covered, words.size() * 6 / 10) << at;
  }
  // A second run on the same audio must match exactly, so state left over from the first call
  // would show here.
  auto again = detect_speech_segments(audio, 0.3f, 1600, 4800);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *found);
}

}  // namespace
}  // namespace tessaline::vad
