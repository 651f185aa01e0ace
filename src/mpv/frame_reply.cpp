#include "mpv/frame_reply.hpp"

#include <bit>
#include <cstring>

namespace tessaline::mpv {
namespace {

// The fourth byte of a pixel read as a native 32-bit word.
constexpr std::uint32_t kAlphaMask = std::endian::native == std::endian::little ? 0xFF000000u : 0x000000FFu;

void put_u32_le(std::uint8_t* out, std::uint32_t v) {
  out[0] = static_cast<std::uint8_t>(v);
  out[1] = static_cast<std::uint8_t>(v >> 8);
  out[2] = static_cast<std::uint8_t>(v >> 16);
  out[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace

std::size_t render_stride(std::uint32_t width) { return (static_cast<std::size_t>(width) * 4 + 63) / 64 * 64; }

Bytes pack_frame_reply(const std::uint8_t* rgb0, std::size_t stride, std::uint32_t width, std::uint32_t height) {
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  Bytes reply(kFrameHeaderBytes + row_bytes * height);
  put_u32_le(reply.data(), width);
  put_u32_le(reply.data() + 4, height);
  std::uint8_t* out = reply.data() + kFrameHeaderBytes;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* in = rgb0 + y * stride;
    // Whole pixels as 32-bit words with the fourth byte forced to 255: the
    // compiler turns this loop into vector code.
    for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
      std::uint32_t pixel;
      std::memcpy(&pixel, in, 4);
      pixel |= kAlphaMask;
      std::memcpy(out, &pixel, 4);
    }
  }
  return reply;
}

}  // namespace tessaline::mpv
