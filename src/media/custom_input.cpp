/*
 * Opens an FFmpeg demuxer over caller-supplied read and seek callbacks. Ownership passes step by
 * step from the raw buffer to the I/O context to the returned pair, so each failure frees what
 * exists by then.
 */
#include "media/custom_input.hpp"

namespace tessaline::media {

Result<CustomInput> open_custom_input(void* opaque, ReadPacket read, SeekStream seek,
                                      const AVInputFormat* input_format) {
  constexpr int kBufferSize = 64 * 1024;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
  if (buffer == nullptr) return fail(av_error_text(AVERROR(ENOMEM)));
  // The 0 makes the context read-only, hence the null write callback. Once this succeeds the
  // buffer belongs to io.
  IoPtr io(avio_alloc_context(buffer, kBufferSize, 0, opaque, read, nullptr, seek));
  if (!io) {
    // No context took the buffer over, so it is freed by hand.
    av_free(buffer);
    return fail(av_error_text(AVERROR(ENOMEM)));
  }
  AVFormatContext* raw = avformat_alloc_context();
  if (raw == nullptr) return fail(av_error_text(AVERROR(ENOMEM)));
  raw->pb = io.get();
  // Tells FFmpeg that pb is not its own to close; IoPtr frees it, also when opening fails.
  raw->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Failing, avformat_open_input frees the context itself.
  const int rc = avformat_open_input(&raw, nullptr, input_format, nullptr);
  if (rc < 0) return fail(av_error_text(rc));
  return CustomInput{std::move(io), FormatPtr(raw)};
}

}  // namespace tessaline::media
