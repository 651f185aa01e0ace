// The argument checks of the player commands, boundaries and order included.
#include "mpv/command_checks.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.hpp"

using namespace tessaline;
using namespace tessaline::mpv;

namespace {

// Turns "no error" into JSON null, so accepted and refused inputs can share one table and one
// comparison.
Json refusal(const std::optional<MpvCommandError>& error) { return error ? error->to_json() : Json(); }

Json error(const char* code, const std::string& message) { return Json{{"code", code}, {"message", message}}; }

}  // namespace

TEST(CommandChecks, RenderSize) {
  const Json zero = error("invalid_render_size", "render width and height must be greater than zero");
  const Json side = error("invalid_render_size", "render dimensions must be at most 8192px");
  const Json pixels = error("invalid_render_size", "render frame must be at most 16777216 pixels");
  // The checks have an order: zero first, then the side limit, then the pixel count. That is why 0
  // x 100000 reports zero and 8193 x 1 reports the side. 8192 x 2048 and 4096 x 4096 both hit
  // 16777216 exactly and pass, while 4097 x 4096 is 16781312. The last pair would wrap to 1 in a
  // 32-bit product, so the side limit has to catch it.
  const std::tuple<std::uint32_t, std::uint32_t, Json> cases[] = {
      {1, 1, nullptr},      {8192, 2048, nullptr}, {2048, 8192, nullptr}, {4096, 4096, nullptr},
      {8192, 2049, pixels}, {4097, 4096, pixels},  {8193, 1, side},       {1, 8193, side},
      {0, 100000, zero},    {100000, 0, zero},     {0, 0, zero},          {UINT32_MAX, UINT32_MAX, side},
  };
  for (const auto& [width, height, expected] : cases)
    EXPECT_EQ(refusal(validate_render_size(width, height)), expected) << width << "x" << height;
}

TEST(CommandChecks, SeekTimeAndVolume) {
  const Json seek = error("invalid_seek_time", "seek time must be finite and between 0 and 86400 seconds");
  const Json volume = error("invalid_volume", "volume must be finite and between 0 and 100");
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Both ends of the range are allowed.
  for (double ok : {0.0, 86400.0, 12.5}) EXPECT_EQ(refusal(validate_seek_time(ok)), Json()) << ok;
  // NaN compares false with everything, so a check written only as "below 0 or above the maximum"
  // would let it through; it needs its own refusal.
  for (double bad : {86400.5, -1.0, -1e-9, inf, -inf, nan}) EXPECT_EQ(refusal(validate_seek_time(bad)), seek) << bad;
  for (double ok : {0.0, 100.0, 55.5}) EXPECT_EQ(refusal(validate_volume(ok)), Json()) << ok;
  for (double bad : {100.01, -0.5, inf, nan}) EXPECT_EQ(refusal(validate_volume(bad)), volume) << bad;
}

TEST(CommandChecks, MediaFilePath) {
  tessaline::testing::TempDir dir;
  const auto file = dir.path() / "clip.mp4";
  std::ofstream(file) << "x";
  std::filesystem::create_symlink(file, dir.path() / "link.mp4");
  // The link itself exists but its target never did, so the check has to look at the target.
  std::filesystem::create_symlink(dir.path() / "gone.mp4", dir.path() / "dangling.mp4");

  // Built by appending: GCC's -O3 warns wrongly about operator+ on these.
  std::string with_nul = file.string();
  // The count of 2 keeps the NUL in the string. Handed on as a C string, this path would end at
  // the NUL and name the existing clip, so the null byte must be found before the file is looked
  // up.
  with_nul.append("\0x", 2);
  std::string leading_blank = " ";
  leading_blank.append(file.string());
  const Json required = error("invalid_file_path", "media file path is required");
  const Json nul = error("invalid_file_path", "media file path contains a null byte");
  const Json missing = error("file_not_found", "media file does not exist");
  // The order is blank, then null byte, then existence. A web address gets no special treatment:
  // it is looked up as a file name and not found.
  const std::pair<std::string, Json> cases[] = {
      {"", required},
      {"   ", required},
      {"\t\n\u00a0\u3000", required},  // Unicode white space counts too
      {std::string(" \0 ", 3), nul},   // NUL is not white space
      {with_nul, nul},
      {dir.path().string(), missing},  // a folder
      {(dir.path() / "none.mp4").string(), missing},
      {(dir.path() / "dangling.mp4").string(), missing},
      {"https://example.com/clip.mp4", missing},
      {file.string(), nullptr},
      {(dir.path() / "link.mp4").string(), nullptr},  // links are followed
      {leading_blank, missing},                       // trimming serves the blank test only
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(refusal(validate_media_file_path(path)), expected) << path;
}
