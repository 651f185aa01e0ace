/*
 * Reads the stored PNG, decodes it with the renderer's own decoder and walks both pixel buffers in
 * step, gathering a mean error, a count of far-off pixels and an amplified difference picture.
 * Tests need one call, expect_matches_reference; the other two functions locate and write files
 * for it.
 */
#pragma once
// Compares a rendered picture with a small reference PNG under a tolerance.
// TESSALINE_UPDATE_REFERENCES=1 rewrites the references; a failed
// comparison leaves <name>-actual.png and <name>-difference.png in
// build/test-artifacts/renderer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "renderer/image_decoder.hpp"

namespace tessaline::testing {

// Points into the source tree, so an update run changes the references there and not a copy in the
// build directory.
inline std::filesystem::path reference_path(const std::string& name) {
  return std::filesystem::path(TESSALINE_SOURCE_DIR) / "tests/renderer/references" / (name + ".png");
}

inline void write_png(const std::filesystem::path& path, const renderer::RgbaImage& image) {
  std::filesystem::create_directories(path.parent_path());
  // The last argument is the row stride: rows are tightly packed, four bytes to a pixel.
  stbi_write_png(path.c_str(), static_cast<int>(image.width), static_cast<int>(image.height), 4, image.pixels.data(),
                 static_cast<int>(image.width) * 4);
}

// Colour channels only: a mean difference up to `mean_tolerance` and at most
// 1 % of the pixels further off than `pixel_tolerance`.
inline void expect_matches_reference(const renderer::RgbaImage& actual, const std::string& name,
                                     double mean_tolerance = 3.0, int pixel_tolerance = 48) {
  // Presence alone counts, so a value of 0 also rewrites the reference and skips the comparison.
  if (std::getenv("TESSALINE_UPDATE_REFERENCES") != nullptr) {
    write_png(reference_path(name), actual);
    return;
  }
  std::ifstream in(reference_path(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  auto reference = renderer::decode_image_bytes("reference.png", bytes.str());
  ASSERT_TRUE(reference.ok()) << name << ": " << reference.error();
  // Equal sizes must be settled first, because the loop uses one index for both buffers.
  ASSERT_EQ(reference->width, actual.width);
  ASSERT_EQ(reference->height, actual.height);
  renderer::RgbaImage difference = actual;
  double total = 0;
  std::size_t far = 0;
  for (std::size_t i = 0; i < actual.pixels.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      int d = std::abs(int(actual.pixels[i + c]) - int(reference->pixels[i + c]));
      total += d;
      worst = std::max(worst, d);
      // Differences are shown four times stronger: 10 becomes 40, and from 64 upwards the channel
      // is full.
      difference.pixels[i + c] = static_cast<std::uint8_t>(std::min(255, d * 4));
    }
    difference.pixels[i + 3] = 255;
    // A pixel counts once, by its worst channel, however many channels are off.
    far += worst > pixel_tolerance;
  }
  double mean = total / (actual.pixels.size() / 4 * 3.0);
  // Multiplying instead of dividing keeps the 1 % limit exact: a 160x90 picture has 14400 pixels,
  // so 144 may be far off and 145 fail.
  bool ok = mean <= mean_tolerance && far * 100 <= actual.pixels.size() / 4;
  if (!ok) {
    auto folder = std::filesystem::path(TESSALINE_BINARY_DIR) / "test-artifacts/renderer";
    write_png(folder / (name + "-actual.png"), actual);
    write_png(folder / (name + "-difference.png"), difference);
  }
  EXPECT_TRUE(ok) << name << ": mean difference " << mean << ", " << far << " pixels beyond " << pixel_tolerance;
}

}  // namespace tessaline::testing
