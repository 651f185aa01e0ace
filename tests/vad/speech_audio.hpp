#pragma once
// Spoken test audio made at run time with espeak-ng, as 16 kHz floats.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "vad/wav_io.hpp"

namespace tessaline::testing {

// `text` spoken by espeak-ng, resampled to 16 kHz mono by ffmpeg.
inline std::vector<float> spoken(const std::filesystem::path& dir, const std::string& text) {
  const auto raw = dir / "espeak.wav";
  const auto wav = dir / "speech16k.wav";
  std::string cmd = "espeak-ng -w '" + raw.string() + "' '" + text + "' && ffmpeg -nostdin -loglevel error -y -i '" +
                    raw.string() + "' -ac 1 -ar 16000 -c:a pcm_s16le '" + wav.string() + "'";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("espeak-ng or ffmpeg failed");
  auto samples = vad::read_wav_16k_mono(wav);
  if (!samples) throw std::runtime_error(samples.error());
  std::filesystem::remove(raw);
  std::filesystem::remove(wav);
  return std::move(samples).value();
}

}  // namespace tessaline::testing
