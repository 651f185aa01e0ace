/*
 * Checks how a rendered picture becomes a reply. The renderer's rows are padded, and render_stride
 * gives their length in bytes; pack_frame_reply is handed that length and copies the rows out
 * without the padding. The reply starts with width and height as 32-bit little-endian numbers, 8
 * bytes in all, followed by four bytes per pixel.
 */
#include "mpv/frame_reply.hpp"

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::mpv;

TEST(FrameReply, StrideIsWidthTimesFourRoundedUpTo64) {
  // 17 pixels need 68 bytes and so take 128, while 1920 pixels need 7680, already a multiple of
  // 64, and gain nothing.
  const std::pair<std::uint32_t, std::size_t> cases[] = {{1, 64}, {16, 64}, {17, 128}, {1920, 7680}, {8192, 32768}};
  for (auto [width, stride] : cases) EXPECT_EQ(render_stride(width), stride) << width;
}

TEST(FrameReply, HeaderThenRowsWithoutPaddingAndOpaqueAlpha) {
  // 3 x 2 picture in rows of 64 bytes: the fourth byte of each pixel and the
  // row padding are filled with markers that must not reach the reply.
  const std::uint32_t width = 3, height = 2;
  // 12 bytes of pixels in a row of 64 leave 52 bytes of padding.
  const std::size_t stride = render_stride(width);
  std::vector<std::uint8_t> rgb0(stride * height, 0xEE);
  // The formula gives each row, pixel and channel its own value, at most 122, so any mix-up shows.
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) rgb0[y * stride + x * 4 + c] = static_cast<std::uint8_t>(y * 100 + x * 10 + c);

  Bytes reply = pack_frame_reply(rgb0.data(), stride, width, height);
  ASSERT_EQ(reply.size(), 8u + width * height * 4);
  EXPECT_EQ((Bytes(reply.begin(), reply.begin() + 8)), (Bytes{3, 0, 0, 0, 2, 0, 0, 0}));
  Bytes expected;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c) expected.push_back(c == 3 ? 255 : static_cast<std::uint8_t>(y * 100 + x * 10 + c));
  EXPECT_EQ(Bytes(reply.begin() + 8, reply.end()), expected);
}

TEST(FrameReply, LargeSidesAreLittleEndian) {
  std::vector<std::uint8_t> rgb0(render_stride(300) * 1);
  Bytes reply = pack_frame_reply(rgb0.data(), render_stride(300), 300, 1);
  // 300 is 0x012C, low byte first.
  EXPECT_EQ((Bytes(reply.begin(), reply.begin() + 8)), (Bytes{0x2C, 0x01, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(reply.size(), 8u + 1200);
}
