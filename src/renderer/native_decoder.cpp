#include "renderer/native_decoder.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "renderer/rgba_image.hpp"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace tessaline {

using renderer::av_error_text;

constexpr std::int64_t kMaxSeekBackoffMicros = 64 * 1000000;

class NativeDecoderSession {
 public:
  static Result<std::unique_ptr<NativeDecoderSession>> open(const renderer::SessionIdentity& identity,
                                                            std::int64_t target) {
    auto session = std::unique_ptr<NativeDecoderSession>(new NativeDecoderSession(identity));
    TL_TRY(session->input_, renderer::open_media_input(identity.path));
    int index = av_find_best_stream(session->input_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return fail("No video stream found");
    AVStream* stream = session->input_->streams[index];
    session->stream_index_ = index;
    session->time_base_ = stream->time_base;
    session->start_pts_ = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    // Frames are the same with any thread count; the library's choice is much faster.
    TL_TRY(session->decoder_, renderer::open_stream_decoder(
                                  stream, "Failed to create codec context: ", "Failed to open video decoder: ", true));
    session->scaler_.reset(sws_getContext(session->decoder_->width, session->decoder_->height,
                                          session->decoder_->pix_fmt, static_cast<int>(identity.width),
                                          static_cast<int>(identity.height), AV_PIX_FMT_RGBA, SWS_FAST_BILINEAR,
                                          nullptr, nullptr, nullptr));
    if (!session->scaler_) return fail("Failed to create scaler: " + av_error_text(AVERROR(EINVAL)));
    session->packet_.reset(av_packet_alloc());
    if (!session->packet_) return fail("Failed to open " + identity.path + ": " + av_error_text(AVERROR(ENOMEM)));
    if (target > 0) TL_CHECK(session->seek(target));
    return session;
  }

  const renderer::SessionIdentity& identity() const { return identity_; }
  std::int64_t next_index() const { return next_index_; }
  std::uint64_t seeks() const { return seeks_; }
  void advance() { ++next_index_; }

  Result<void> seek(std::int64_t target) {
    ++seeks_;
    const double fps = identity_.fps_millis / 1000.0;
    double micros = static_cast<double>(std::max<std::int64_t>(target, 0)) / fps * 1000000.0;
    std::int64_t ts = saturate_i64(micros);
    // Seek targets count from the stream's start, as frame indices do.
    std::int64_t start_us = av_rescale_q(start_pts_, time_base_, AV_TIME_BASE_Q);
    ts = ts > std::numeric_limits<std::int64_t>::max() - start_us ? std::numeric_limits<std::int64_t>::max()
                                                                  : ts + start_us;
    // Some demuxers (MPEG-TS) seek by time, not to a keyframe, and the
    // decoder then starts at the next keyframe, past the target: step back
    // until the first picture is not beyond it.
    std::int64_t landed = 0;
    for (std::int64_t back = 0;; back = back == 0 ? 1000000 : back * 2) {
      const std::int64_t at = back >= ts - start_us ? start_us : ts - back;
      int rc = avformat_seek_file(input_.get(), -1, std::numeric_limits<std::int64_t>::min(), at, at, 0);
      if (rc < 0) return fail("Failed to seek: " + av_error_text(rc));
      avcodec_flush_buffers(decoder_.get());
      pending_.reset();
      input_exhausted_ = false;
      TL_TRY(renderer::FramePtr first, next_frame());
      landed = frame_index(*first);
      pending_ = std::move(first);
      if (landed <= target || at <= start_us || back >= kMaxSeekBackoffMicros) break;
    }
    if (landed > target) {
      next_index_ = target;
      return {};
    }
    next_index_ = landed;
    while (next_index_ < target) {
      TL_TRY(renderer::FramePtr skipped, next_frame());
      ++next_index_;
    }
    return {};
  }

  Result<renderer::FramePtr> next_frame() {
    if (pending_) return std::move(pending_);
    renderer::FramePtr frame(av_frame_alloc());
    if (!frame) return fail("Failed to send packet to decoder: " + av_error_text(AVERROR(ENOMEM)));
    for (;;) {
      int rc = avcodec_receive_frame(decoder_.get(), frame.get());
      if (rc >= 0) return frame;
      if (input_exhausted_) return fail("End of video stream reached");
      for (;;) {
        rc = av_read_frame(input_.get(), packet_.get());
        if (rc < 0) {
          input_exhausted_ = true;
          rc = avcodec_send_packet(decoder_.get(), nullptr);
          if (rc < 0 && rc != AVERROR_EOF) return fail("Failed to flush decoder: " + av_error_text(rc));
          break;
        }
        if (packet_->stream_index != stream_index_) {
          av_packet_unref(packet_.get());
          continue;
        }
        rc = avcodec_send_packet(decoder_.get(), packet_.get());
        av_packet_unref(packet_.get());
        if (rc < 0) return fail("Failed to send packet to decoder: " + av_error_text(rc));
        break;
      }
    }
  }

  Result<Bytes> read_target() {
    TL_TRY(renderer::FramePtr frame, next_frame());
    ++next_index_;
    // A stream may change size or format midway; the scaler follows it.
    SwsContext* scaler =
        sws_getCachedContext(scaler_.release(), frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                             static_cast<int>(identity_.width), static_cast<int>(identity_.height), AV_PIX_FMT_RGBA,
                             SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    scaler_.reset(scaler);
    if (!scaler_) return fail("Failed to scale frame: " + av_error_text(AVERROR(EINVAL)));
    auto pixels = renderer::scale_to_rgba(scaler_.get(), *frame, static_cast<int>(identity_.width),
                                          static_cast<int>(identity_.height));
    if (!pixels) return fail("Failed to scale frame: " + pixels.error());
    return pixels;
  }

 private:
  explicit NativeDecoderSession(renderer::SessionIdentity identity) : identity_(std::move(identity)) {}

  static std::int64_t saturate_i64(double v) {
    if (std::isnan(v) || v <= 0) return 0;
    if (v >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(v);
  }

  // The frame's index at the session's rate, from the stream's start; 0 before it.
  std::int64_t frame_index(const AVFrame& frame) const {
    std::int64_t pts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    if (pts == AV_NOPTS_VALUE) return 0;
    double relative = static_cast<double>(pts) - static_cast<double>(start_pts_);
    if (relative < 0) return 0;
    double index = std::round(relative * av_q2d(time_base_) * identity_.fps_millis / 1000.0);
    return saturate_i64(index);
  }

  renderer::SessionIdentity identity_;
  renderer::FormatPtr input_;
  int stream_index_ = -1;
  AVRational time_base_{0, 1};
  std::int64_t start_pts_ = 0;
  renderer::CodecPtr decoder_;
  renderer::ScalerPtr scaler_;
  renderer::PacketPtr packet_;
  std::int64_t next_index_ = 0;
  renderer::FramePtr pending_;
  bool input_exhausted_ = false;
  std::uint64_t seeks_ = 0;
};

}  // namespace tessaline

namespace tessaline::renderer {

Result<Bytes> decode_frame_native(DecoderState& state, const SessionIdentity& identity, std::int64_t index) {
  std::lock_guard lock(state.session_mutex);
  const std::int64_t target = std::max<std::int64_t>(index, 0);
  auto& session = state.session;
  if (session && session->identity() == identity) {
    std::int64_t d = target - session->next_index();
    if (d < 0 || d > kMaxForwardFrames) {
      auto sought = session->seek(target);
      if (!sought) {
        session.reset();
        return fail(std::move(sought).error());
      }
    }
  } else {
    TL_TRY(auto opened, NativeDecoderSession::open(identity, target));
    session = std::move(opened);
  }
  while (session->next_index() < target) {
    TL_TRY(FramePtr skipped, session->next_frame());
    session->advance();
  }
  return session->read_target();
}

void close_decoder_session(DecoderState& state) {
  std::lock_guard lock(state.session_mutex);
  state.session.reset();
}

std::optional<SessionPosition> decoder_session_position(DecoderState& state) {
  std::lock_guard lock(state.session_mutex);
  if (!state.session) return std::nullopt;
  return SessionPosition{state.session->next_index(), state.session->seeks()};
}

}  // namespace tessaline::renderer
