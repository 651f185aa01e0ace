#pragma once
// The frame reply handed to the interface: width and height as little-endian
// unsigned 32-bit integers, then width x height RGBA pixels with alpha 255.
#include <cstddef>
#include <cstdint>

#include "lib/json_read.hpp"

namespace tessaline::mpv {

inline constexpr std::size_t kFrameHeaderBytes = 8;

// Row length of libmpv's rgb0 scratch picture: width x 4 rounded up to 64.
std::size_t render_stride(std::uint32_t width);

// Repacks an rgb0 picture with `stride` bytes per row into the frame reply.
Bytes pack_frame_reply(const std::uint8_t* rgb0, std::size_t stride, std::uint32_t width, std::uint32_t height);

}  // namespace tessaline::mpv
