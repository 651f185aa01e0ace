#pragma once
// A signed-in user's data folder, a private temporary folder and stand-ins
// for ffmpeg (counting its runs) and ffprobe (answering chosen values),
// put first on PATH for the test's lifetime.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.hpp"

namespace tessaline::testing {

class AudioFixture : public ::testing::Test {
 protected:
  AudioFixture();
  ~AudioFixture() override;

  // ffmpeg becomes a wrapper that records each of the product's runs, then runs the real one.
  void count_ffmpeg_runs(double delay_s = 0.0);
  int ffmpeg_runs() const;
  // ffprobe answers the codec or duration request itself when given.
  void fake_ffprobe(std::optional<std::string> codec, std::optional<std::string> duration);

  std::filesystem::path source_dir() const { return media_.path(); }
  std::filesystem::path temp_dir() const { return tmp_.path(); }
  std::filesystem::path audio_dir() const;

 private:
  void write_program(const std::string &name, const std::string &body);
  TempDir data_;
  TempDir media_;
  TempDir tools_;
  TempDir tmp_;
  std::string old_path_;
  std::string real_ffmpeg_;
  std::string real_ffprobe_;
  std::string old_tmpdir_;
  bool had_tmpdir_ = false;
};

// A canonical-shaped WAV (16 kHz mono 16-bit) holding `ms` of silence.
void write_pcm_wav(const std::filesystem::path &path, std::uint64_t ms);

// Sets a file's last-write time to another file's, shifted by `delta_ns`.
void set_mtime_from(const std::filesystem::path &file, const std::filesystem::path &reference, long delta_ns);

}  // namespace tessaline::testing
