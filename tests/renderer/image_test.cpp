/*
 * Checks that image files become RGBA pictures, with the decoder chosen by extension, and that the
 * picture cache keeps to its limits. Small files are made in a temporary directory, some by the
 * ffmpeg program and some byte by byte, then opened directly or through load_cached_image. The
 * byte builders also make files whose headers claim huge sizes, and the peak memory of the process
 * shows whether these were refused before their pixels were decoded.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include "lib/managed_state.hpp"
#include "media_fixtures.hpp"
#include "renderer/image_cache.hpp"
#include "renderer/image_decoder.hpp"
#include "support/temp_dir.hpp"

namespace tessaline::renderer {
namespace {

const std::uint8_t kOrange[4] = {255, 128, 0, 255};

TEST(ImageDecoder, EveryFormatByExtension) {
  testing::TempDir dir;
  auto at = [&](const char* name) { return (dir.path() / name).string(); };
  const std::string source = "-f lavfi -i color=c=0xff8000:s=6x4 -frames:v 1 ";
  const char* by_ffmpeg[] = {"a.png", "a.jpg",  "a.gif",  "a.bmp", "a.tga", "a.ppm", "a.pgm",
                             "a.pam", "a.webp", "a.tiff", "a.qoi", "a.exr", "a.ico"};
  for (const char* name : by_ffmpeg) {
    // EXR holds float samples, so ffmpeg is given a float pixel format for it.
    std::string extra = std::string(name) == "a.exr" ? "-pix_fmt gbrpf32le " : "";
    ASSERT_TRUE(testing::make_with_ffmpeg(source + extra + at(name))) << name;
  }
  testing::write_farbfeld(at("a.ff"), 6, 4, kOrange);
  testing::write_dds(at("a.dds"), 6, 4, kOrange);
  testing::write_hdr(at("a.hdr"), 6, 4);
  ASSERT_TRUE(testing::make_with_ffmpeg(source + "-pix_fmt monob " + at("a.pbm")));
  for (const char* name : {"a.png", "a.jpg", "a.gif", "a.bmp", "a.tga", "a.ppm", "a.pgm", "a.pam", "a.webp", "a.tiff",
                           "a.qoi", "a.exr", "a.ico", "a.ff", "a.dds", "a.hdr", "a.pbm"}) {
    auto image = open_image_file(at(name));
    ASSERT_TRUE(image.ok()) << name << ": " << image.error().message;
    EXPECT_EQ(image->width, 6u) << name;
    EXPECT_EQ(image->height, 4u) << name;
    const std::string n = name;
    if (n == "a.pgm" || n == "a.pbm" || n == "a.hdr" || n == "a.exr") continue;  // grey, or not 8-bit colour
    EXPECT_NEAR(image->pixels[0], 255, 6) << name;
    EXPECT_NEAR(image->pixels[1], 128, 20) << name;  // GIF's palette rounds
    EXPECT_NEAR(image->pixels[2], 0, 10) << name;
    EXPECT_EQ(image->pixels[3], 255) << name;
  }
}

TEST(ImageDecoder, ExtensionDecidesNotContent) {
  testing::TempDir dir;
  auto png = (dir.path() / "a.png").string();
  ASSERT_TRUE(testing::make_with_ffmpeg("-f lavfi -i color=c=red:s=4x4 -frames:v 1 " + png));
  auto renamed = (dir.path() / "a.jpg").string(), unknown = (dir.path() / "a.xyz").string();
  std::filesystem::copy_file(png, renamed);
  std::filesystem::copy_file(png, unknown);
  auto as_jpeg = open_image_file(renamed);
  ASSERT_FALSE(as_jpeg.ok());
  // The content is a good PNG, but the .jpg name sends it to the JPEG decoder. The same bytes
  // under .xyz count as an unknown format, and a missing file is told apart by the kind Open.
  EXPECT_EQ(as_jpeg.error().kind, ImageError::Kind::Decode);
  auto as_unknown = open_image_file(unknown);
  ASSERT_FALSE(as_unknown.ok());
  EXPECT_EQ(as_unknown.error().message, kUnknownImageFormat);
  auto missing = open_image_file((dir.path() / "none.png").string());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, ImageError::Kind::Open);
}

TEST(ImageCache, KeepsSharedPicturesWithinBudget) {
  testing::TempDir dir;
  RendererState state(std::make_shared<DecoderState>());
  std::vector<std::string> paths;
  // One picture more than the 64 the cache keeps. Widths of 1 to 4 make the byte sizes differ.
  for (int i = 0; i < 65; ++i) {
    paths.push_back((dir.path() / std::to_string(i)).string() + ".ff");
    testing::write_farbfeld(paths.back(), 1 + i % 4, 2, kOrange);
  }
  auto first = load_cached_image(state, paths[0]);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(load_cached_image(state, paths[0])->get(), first->get());  // a hit shares the picture
  for (const auto& p : paths) ASSERT_TRUE(load_cached_image(state, p).ok());
  {
    std::lock_guard lock(state.image_cache_mutex);
    EXPECT_EQ(state.image_cache.size(), 64u);
    std::size_t sum = 0;
    // The sum starts at 1 because picture 0, the oldest, is evicted when the 65th arrives.
    for (int i = 1; i < 65; ++i) sum += (1 + i % 4) * 2 * 4;
    EXPECT_EQ(state.image_cache.bytes_used(), sum);
  }
  // The evicted picture stays valid for its holder.
  EXPECT_EQ((*first)->image.pixels.size(), 8u);
  clear_image_cache(state);
  std::lock_guard lock(state.image_cache_mutex);
  EXPECT_EQ(state.image_cache.size(), 0u);
  EXPECT_EQ(state.image_cache.bytes_used(), 0u);
}

TEST(ImageCache, PictureOfExactlyTheBudgetIsKeptOneMoreColumnIsNot) {
  testing::TempDir dir;
  RendererState state(std::make_shared<DecoderState>());
  auto exact = (dir.path() / "exact.png").string(), over = (dir.path() / "over.png").string();
  ASSERT_TRUE(testing::make_with_ffmpeg("-f lavfi -i color=c=red:s=4096x8192 -frames:v 1 " + exact));
  // 4096 * 8192 * 4 is 134217728 bytes, exactly 128 MiB. A width of 4098 is two columns more and
  // adds 65536 bytes.
  ASSERT_TRUE(testing::make_with_ffmpeg("-f lavfi -i color=c=red:s=4098x8192 -frames:v 1 " + over));
  ASSERT_TRUE(load_cached_image(state, exact).ok());
  auto big = load_cached_image(state, over);
  ASSERT_TRUE(big.ok());
  EXPECT_EQ((*big)->image.width, 4098u);
  std::lock_guard lock(state.image_cache_mutex);
  // The larger picture was returned but not stored, and it did not push out the one already there.
  EXPECT_EQ(state.image_cache.size(), 1u);
  EXPECT_EQ(state.image_cache.bytes_used(), 134217728u);
}

// Growth of this process's peak memory since `before`, in MiB.
long peak_growth_mib(long before_kib) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // On Linux ru_maxrss is in KiB and never falls, so the difference is zero or more. The division
  // rounds down: 2047 KiB gives 1.
  return (usage.ru_maxrss - before_kib) / 1024;
}

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string le16(std::uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }

std::string le32(std::uint32_t v) {
  return le16(static_cast<std::uint16_t>(v)) + le16(static_cast<std::uint16_t>(v >> 16));
}

// A QOI header of width x height, then a few pixels and the end marker.
std::string qoi_bomb(std::uint32_t width, std::uint32_t height) {
  // The length 2 is given because the string holds a zero byte, which would otherwise end it.
  std::string bytes = "qoif" + be32(width) + be32(height) + std::string("\x04\x00", 2);  // RGBA, sRGB
  // Each 0xfd byte is a run of 62 pixels, so 4096 of them cover 253952: plenty for 64x48 = 3072,
  // far short of 16000x16000.
  bytes += std::string(4096, static_cast<char>(0xfd));                                   // runs of the previous pixel
  bytes += std::string(7, '\0') + std::string(1, '\1');
  return bytes;
}

// A little-endian TIFF of width x height, 16-bit RGB, whose one strip is a
// few bytes long.
std::string tiff_bomb(std::uint32_t width, std::uint32_t height) {
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  };
  // The directory is a 2-byte count, nine 12-byte entries and a 4-byte link, so bits_at = 8 + 2 +
  // 108 + 4 = 122. The three 16-bit depths take 6 bytes, too many for an entry's 4-byte value, so
  // they sit there and the strip follows at 128.
  const std::uint32_t ifd = 8, entries = 9, bits_at = ifd + 2 + entries * 12 + 4, strip_at = bits_at + 6;
  // TIFF wants entries in ascending tag order. Tag 279 gives the strip 64 bytes, although tag 278
  // claims the full height for it.
  const Entry list[entries] = {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 3, bits_at},
                               {259, 3, 1, 1},     {262, 3, 1, 2},      {273, 4, 1, strip_at},
                               {277, 3, 1, 3},     {278, 4, 1, height}, {279, 4, 1, 64}};
  std::string bytes = "II" + le16(42) + le32(ifd) + le16(entries);
  // A 16-bit value written as 32 little-endian bits lands in the first two bytes of the field,
  // where TIFF expects it.
  for (const Entry& e : list) bytes += le16(e.tag) + le16(e.type) + le32(e.count) + le32(e.value);
  bytes += le32(0) + le16(16) + le16(16) + le16(16) + std::string(64, '\0');
  return bytes;
}

TEST(ImageDecoder, BombsAreRefusedFromTheirHeaderBeforeAnyPixelIsDecoded) {
  testing::TempDir dir;
  auto write = [&](const char* name, const std::string& bytes) {
    const std::string path = (dir.path() / name).string();
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the path is used.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  // At 4 bytes a pixel this size needs 1024000000 bytes, about 976 MiB.
  const std::string too_large = "Image of 16000x16000 exceeds the 512 MiB decoding limit";
  const std::string png = (dir.path() / "tail.png").string();
  ASSERT_TRUE(testing::make_with_ffmpeg("-f lavfi -i color=c=red:s=64x48 -frames:v 1 " + png));
  // A real picture followed by a 2 GB hole: nothing of the tail is read.
  std::filesystem::resize_file(png, 2'000'000'000ull);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {write("bomb.qoi", qoi_bomb(16000, 16000)), too_large},
      {write("bomb.tiff", tiff_bomb(16000, 16000)), too_large},
      {write("bomb.ff", "farbfeld" + be32(16000) + be32(16000)), too_large},
      {png, "Image file exceeds the 1 GiB reading limit"},
  };
  for (const auto& [path, error] : cases) {
    // Taken anew for each file, since the peak only rises.
    const long before = peak_kib();
    auto image = open_image_file(path);
    ASSERT_FALSE(image.ok()) << path;
    EXPECT_EQ(image.error().kind, ImageError::Kind::Decode) << path;
    EXPECT_EQ(image.error().message, error) << path;
    // A decoded 16000x16000 picture would take far more than 64 MiB, so little growth means that
    // no such buffer was filled.
    EXPECT_LT(peak_growth_mib(before), 64) << path;
  }
  // Pictures of the same kinds within the limit still decode.
  auto small = open_image_file(write("small.qoi", qoi_bomb(64, 48)));
  ASSERT_TRUE(small.ok()) << small.error().message;
  EXPECT_EQ(small->width, 64u);
}

TEST(ImageCache, FailuresNameThePath) {
  RendererState state(std::make_shared<DecoderState>());
  auto missing = load_cached_image(state, "/no/such/picture.png");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Failed to load image /no/such/picture.png: No such file or directory");
  // The device exists but is no regular file, and reading it would never end. It gets the message
  // of a missing path.
  auto device = load_cached_image(state, "/dev/zero");
  ASSERT_FALSE(device.ok());
  EXPECT_EQ(device.error(), "Failed to load image /dev/zero: No such file or directory");
}

}  // namespace
}  // namespace tessaline::renderer
