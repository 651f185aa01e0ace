/*
 * Runs the ffmpeg tool through the shell and parses the WAV files it writes. A failed command or a
 * file without a data chunk throws, so a test stops instead of comparing bad input.
 */
#pragma once
// Takes made with ffmpeg's lavfi sources, the single-run reference mix, and
// the samples of a 16-bit WAV, for the dub export tests and benchmark.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessaline::testing {

// Single quotes keep the shell from reading anything inside them. A quote in the text closes the
// string, adds an escaped quote and opens it again, so it's becomes 'it'\''s'.
inline void append_quoted(std::string& out, const std::string& s) {
  out += '\'';
  for (char c : s) {
    if (c == '\'') {
      out.append("'\\''");
    } else {
      out += c;
    }
  }
  out += '\'';
}

inline void run_ffmpeg(const std::vector<std::string>& args) {
  std::string cmd = "ffmpeg -nostdin -loglevel error";
  for (const auto& a : args) {
    cmd += ' ';
    append_quoted(cmd, a);
  }
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("ffmpeg failed: " + cmd);
}

// A tone take of `seconds` at `rate` Hz with `channels`, written to `path` (.wav or .mp3).
inline void make_take(const std::filesystem::path& path, int rate, int channels, double seconds, int frequency) {
  run_ffmpeg({"-y", "-f", "lavfi", "-i",
              std::string("sine=frequency=") + std::to_string(frequency) + ":sample_rate=" + std::to_string(rate) +
                  ":duration=" + std::to_string(seconds),
              "-ac", std::to_string(channels), "-af", "volume=0.4", path.string()});
}

struct WavData {
  int channels = 0;
  int rate = 0;
  std::vector<std::int16_t> samples;
};

// Walks the chunks until the data chunk. The bit depth is not read, so callers must pass 16-bit
// samples.
inline WavData read_pcm16(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), {});
  auto u32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  WavData out;
  // Skips the RIFF tag, the file size and the WAVE tag, four bytes each.
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::string id = b.substr(at, 4);
    const std::uint32_t size = u32(at + 4);
    if (id == "fmt ") {
      std::uint16_t ch;
      // The chunk body starts 8 bytes in, with the channel count 2 bytes and the rate 4 bytes into
      // it.
      std::memcpy(&ch, b.data() + at + 10, 2);
      out.channels = ch;
      out.rate = static_cast<int>(u32(at + 12));
    } else if (id == "data") {
      // The stated size may exceed what the file holds: a claim of 100 bytes with 61 left gives 30
      // samples.
      const std::size_t n = std::min<std::size_t>(size, b.size() - at - 8) / 2;
      out.samples.resize(n);
      std::memcpy(out.samples.data(), b.data() + at + 8, n * 2);
      return out;
    }
    // Chunks are padded to an even length, so a size of 5 moves on by 8 + 5 + 1 = 14.
    at += 8 + size + (size % 2);
  }
  throw std::runtime_error("no data chunk in " + path.string());
}

}  // namespace tessaline::testing
