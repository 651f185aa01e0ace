/*
 * Wraps three FFmpeg jobs so that callers get owning handles or worded errors: opening a local
 * file, opening a decoder for one of its streams, and turning a decoded frame into tightly packed
 * RGBA. Each raw FFmpeg object goes into its handle as soon as it is owned, so the early returns
 * release it. The scaler is passed in by the caller and stays the caller's.
 */
#include "renderer/av_util.hpp"

#include <cstring>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

#include "renderer/local_media_path.hpp"

namespace tessaline::renderer {
namespace {

// The scaler's vector code converts whole blocks of pixels and, on rows of
// other widths, writes past the row's end.
constexpr int kWholeBlockWidth = 64;

}  // namespace

Result<FormatPtr> open_media_input(const std::string& path) {
  auto checked = local_media_file(path);
  if (!checked) return fail("Failed to open " + path + ": " + checked.error());
  AVDictionary* options = nullptr;
  // Nested references inside a container (playlists, concat lists) stay local too.
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  // A failed avformat_open_input frees the context itself, so the handle takes it over only after
  // the return code is checked.
  AVFormatContext* raw = nullptr;
  int rc = avformat_open_input(&raw, ffmpeg_file_url(*checked).c_str(), nullptr, &options);
  // FFmpeg leaves the entries it did not use in the dictionary, which the caller must free on
  // success and failure alike.
  av_dict_free(&options);
  if (rc < 0) return fail("Failed to open " + path + ": " + av_error_text(rc));
  FormatPtr input(raw);
  rc = avformat_find_stream_info(input.get(), nullptr);
  if (rc < 0) return fail("Failed to open " + path + ": " + av_error_text(rc));
  return input;
}

Result<CodecPtr> open_stream_decoder(const AVStream* stream, const char* create_message, const char* open_message,
                                     bool automatic_threads) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  // A null codec is allowed here. The missing decoder is reported further down, with the open
  // message, after the creation steps have had their chance to fail under their own message.
  CodecPtr context(avcodec_alloc_context3(codec));
  if (!context) return fail(std::string(create_message) + av_error_text(AVERROR(ENOMEM)));
  int rc = avcodec_parameters_to_context(context.get(), stream->codecpar);
  if (rc < 0) return fail(std::string(create_message) + av_error_text(rc));
  if (codec == nullptr) return fail(std::string(open_message) + av_error_text(AVERROR_DECODER_NOT_FOUND));
  // Zero lets FFmpeg choose the number of threads; like the time base, it has to be set before
  // avcodec_open2.
  if (automatic_threads) context->thread_count = 0;
  context->pkt_timebase = stream->time_base;
  rc = avcodec_open2(context.get(), codec, nullptr);
  if (rc < 0) return fail(std::string(open_message) + av_error_text(rc));
  return context;
}

Result<std::vector<std::uint8_t>> scale_to_rgba(SwsContext* scaler, const AVFrame& frame, int width, int height) {
  // Widening before the multiplication keeps the byte counts out of int arithmetic.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> pixels(row * static_cast<std::size_t>(height));
  // A width of 1920 is 30 blocks of 64 and goes straight through; 854 leaves a remainder of 22 and
  // takes the intermediate frame.
  if (width % kWholeBlockWidth == 0) {
    // Rows end on a block boundary: the scaler writes straight into the packed buffer.
    std::uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(row), 0, 0, 0};
    int rc = sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    if (rc < 0) return fail(av_error_text(rc));
    return pixels;
  }
  FramePtr rgba(av_frame_alloc());
  if (!rgba) return fail(av_error_text(AVERROR(ENOMEM)));
  rgba->format = AV_PIX_FMT_RGBA;
  rgba->width = width;
  rgba->height = height;
  // The frame's rows are aligned to 64 bytes, so linesize may be larger than the row's own bytes.
  int rc = av_frame_get_buffer(rgba.get(), 64);
  if (rc < 0) return fail(av_error_text(rc));
  rc = sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, rgba->data, rgba->linesize);
  if (rc < 0) return fail(av_error_text(rc));
  // Only the first width * 4 bytes of each row are kept, which drops the padding: at width 100
  // that is 400 bytes, however long the aligned row is.
  for (int y = 0; y < height; ++y) {
    std::memcpy(&pixels[row * static_cast<std::size_t>(y)],
                rgba->data[0] + static_cast<std::ptrdiff_t>(y) * rgba->linesize[0], row);
  }
  return pixels;
}

}  // namespace tessaline::renderer
