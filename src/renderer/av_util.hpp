#pragma once
// Owning handles and error texts for the FFmpeg calls of the renderer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "lib/result.hpp"
#include "media/av_handles.hpp"

namespace tessaline::renderer {

using media::av_error_text;
using media::CodecPtr;
using media::FormatPtr;
using media::FramePtr;
using media::PacketPtr;

struct ScalerFreer {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

using ScalerPtr = std::unique_ptr<SwsContext, ScalerFreer>;

// Opens a local media file (checked by local_media_file) and reads its
// stream information; failures read "Failed to open <path>: <cause>".
Result<FormatPtr> open_media_input(const std::string& path);

// A decoder context for `stream`, opened. `create_message` and
// `open_message` prefix FFmpeg's text, since callers word the two failures differently.
Result<CodecPtr> open_stream_decoder(const AVStream* stream, const char* create_message, const char* open_message,
                                     bool automatic_threads);

// Scales `frame` to packed RGBA of width x height: straight into the result
// when rows end on the scaler's block size, otherwise through an aligned
// intermediate frame (the scaler may write past the end of other rows).
// Failures are FFmpeg's text.
Result<std::vector<std::uint8_t>> scale_to_rgba(SwsContext* scaler, const AVFrame& frame, int width, int height);

}  // namespace tessaline::renderer
