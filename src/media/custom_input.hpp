#pragma once
// A demuxer that reads through callbacks of our own (a checked descriptor,
// bytes in memory), so FFmpeg never opens a name it could take for a
// protocol, a device or an option.
#include <cstdint>
#include <memory>

#include "lib/result.hpp"
#include "media/av_handles.hpp"

namespace tessaline::media {

struct IoFreer {
  void operator()(AVIOContext* io) const {
    if (io != nullptr) av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
using IoPtr = std::unique_ptr<AVIOContext, IoFreer>;

// The demuxer goes before its I/O (members end in reverse order).
struct CustomInput {
  IoPtr io;
  FormatPtr format;
};

using ReadPacket = int (*)(void* opaque, std::uint8_t* buffer, int size);
using SeekStream = std::int64_t (*)(void* opaque, std::int64_t offset, int whence);

// Opens and probes the stream (as `input_format`, or guessed when null);
// reading its stream information is the caller's choice. `opaque` must
// outlive the result.
Result<CustomInput> open_custom_input(void* opaque, ReadPacket read, SeekStream seek,
                                      const AVInputFormat* input_format = nullptr);

}  // namespace tessaline::media
