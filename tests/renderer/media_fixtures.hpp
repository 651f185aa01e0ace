#pragma once
// Media made at test time with the ffmpeg program, and small helpers to
// write the image formats ffmpeg cannot.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "renderer/rgba_image.hpp"

namespace tessaline::testing {

// Runs `ffmpeg -v error -y <arguments>`; true on success.
inline bool make_with_ffmpeg(const std::string& arguments) {
  std::string command = "ffmpeg -nostdin -v error -y " + arguments + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Frames 160 x 48 whose 16 vertical bars, 10 pixels each, hold the frame's
// index in binary (bar i is white when bit i is set).
inline std::string index_bars_filter(double fps, double seconds) {
  return "-f lavfi -i \"nullsrc=s=160x48:r=" + std::to_string(fps) + ":d=" + std::to_string(seconds) +
         ",format=gray,geq=lum='255*mod(floor(N/pow(2\\,floor(X/10)))\\,2)'\"";
}

// The index read back from a picture of the bar clip at 160 x 48.
inline std::int64_t read_index_bars(const renderer::RgbaImage& image) {
  std::int64_t index = 0;
  for (int bit = 0; bit < 16; ++bit) {
    std::size_t x = static_cast<std::size_t>(bit * 10 + 5);
    std::size_t y = image.height / 2;
    std::uint8_t value = image.pixels[(y * image.width + x) * 4];
    if (value > 128) index |= std::int64_t{1} << bit;
  }
  return index;
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string big_endian32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline std::string little_endian32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// farbfeld: magic, big-endian size, 16-bit big-endian RGBA.
inline void write_farbfeld(const std::filesystem::path& path, std::uint32_t w, std::uint32_t h,
                           const std::uint8_t rgba[4]) {
  std::string bytes = "farbfeld" + big_endian32(w) + big_endian32(h);
  for (std::uint64_t i = 0; i < std::uint64_t{w} * h; ++i) {
    for (int c = 0; c < 4; ++c) bytes.append(2, static_cast<char>(rgba[c]));
  }
  write_bytes(path, bytes);
}

// An uncompressed 32-bit DDS (BGRA masks).
inline void write_dds(const std::filesystem::path& path, std::uint32_t w, std::uint32_t h, const std::uint8_t rgba[4]) {
  std::string header = "DDS ";
  std::uint32_t fields[31] = {};
  fields[0] = 124;                             // header size
  fields[1] = 0x1 | 0x2 | 0x4 | 0x1000 | 0x8;  // caps, height, width, pixel format, pitch
  fields[2] = h;
  fields[3] = w;
  fields[4] = w * 4;  // pitch
  fields[18] = 32;    // pixel format size
  fields[19] = 0x41;  // RGB with alpha
  fields[21] = 32;    // bits per pixel
  fields[22] = 0x00ff0000;
  fields[23] = 0x0000ff00;
  fields[24] = 0x000000ff;
  fields[25] = 0xff000000;
  fields[26] = 0x1000;  // texture
  for (std::uint32_t f : fields) header += little_endian32(f);
  for (std::uint64_t i = 0; i < std::uint64_t{w} * h; ++i) {
    for (int c : {2, 1, 0, 3}) header.push_back(static_cast<char>(rgba[c]));
  }
  write_bytes(path, header);
}

// Radiance HDR, flat RGBE pixels.
inline void write_hdr(const std::filesystem::path& path, std::uint32_t w, std::uint32_t h) {
  std::string bytes =
      "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(h) + " +X " + std::to_string(w) + "\n";
  for (std::uint64_t i = 0; i < std::uint64_t{w} * h; ++i) bytes.append("\x80\x40\x20\x81", 4);
  write_bytes(path, bytes);
}

}  // namespace tessaline::testing
