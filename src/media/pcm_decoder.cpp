/*
 * Decodes one window of a file's best audio stream into interleaved float samples whose frame
 * numbers agree from window to window. decode_pcm seeks to shortly before the window, sends
 * packets to the decoder and passes the decoded frames to WindowWriter, which resamples them,
 * counts output frames from the file's start and appends only those inside the window. The writer
 * holds a reference to the PcmAudio being built, which must outlive it. When the input ends before
 * the window is full, a last drain takes the resampler's tail.
 */
#include "media/pcm_decoder.hpp"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

namespace tessaline::media {
namespace {

// Decoding starts this far before a window, so that codecs that build on
// earlier packets (AAC, MP3, Opus) and the resampler's filter are settled
// when the window's first sample comes out.
constexpr double kPrerollSeconds = 0.2;

struct ResamplerFreer {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFreer>;

// Owns a channel layout, which may hold allocated memory; copying is barred so that it is released
// once.
struct Layout {
  AVChannelLayout value{};
  Layout() = default;
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;
  ~Layout() { av_channel_layout_uninit(&value); }
};

// Rounds up to a multiple of a positive step. Division truncates toward zero, so negative values
// also go up: 7 by 3 gives 9, and -5 by 3 gives -3.
std::int64_t ceil_to_multiple(std::int64_t value, std::int64_t step) {
  std::int64_t q = value / step;
  if (q * step < value) ++q;
  return q * step;
}

// Turns decoded frames into the window's samples. The first frame fed is cut
// to start on an input sample that also lies on the output grid, so that the
// output frame numbers are exact and independent of where decoding began.
class WindowWriter {
 public:
  WindowWriter(PcmAudio& out, std::int64_t end_frame, double origin)
      : out_(out), end_frame_(end_frame), origin_(origin) {}

  // Tests the running output count, not the samples kept, so pre-roll that was thrown away counts
  // too.
  bool full() const { return next_out_ >= end_frame_; }
  bool produced() const { return produced_; }

  // Resamples one frame, first building a resampler if the input format is new. Only the first
  // usable frame is placed by its timestamp; after that the position follows from the number of
  // samples the resampler has given.
  Result<void> add(const AVFrame& frame, AVRational time_base) {
    if (frame.sample_rate <= 0 || frame.nb_samples <= 0) return {};
    if (!resampler_ || frame.sample_rate != in_rate_ || frame.format != in_format_ ||
        av_channel_layout_compare(&frame.ch_layout, &in_layout_.value) != 0) {
      // The old resampler's tail must come out before the new one replaces it, or those samples
      // would be lost.
      if (resampler_) TL_CHECK(drain());
      TL_CHECK(start_resampler(frame));
    }
    int skip = 0;
    if (!aligned_) {
      std::int64_t timestamp = frame.best_effort_timestamp;
      std::int64_t first_in =
          timestamp == AV_NOPTS_VALUE
              ? 0
              : std::llround((static_cast<double>(timestamp) * av_q2d(time_base) - origin_) * in_rate_);
      // Finds the next input sample that falls exactly on an output frame. From 44100 to 48000 Hz,
      // g is 300 and step is 147, so every 147 input samples match 160 output frames. With
      // first_in 1000, aligned is 1029, skip is 29 and next_out_ is 7 * 160 = 1120.
      const std::int64_t g = std::gcd<std::int64_t, std::int64_t>(in_rate_, out_.sample_rate);
      const std::int64_t step = in_rate_ / g;
      const std::int64_t aligned = ceil_to_multiple(first_in, step);
      // The frame ends before the next common point; it is dropped whole and the following frame
      // is tried instead.
      if (aligned - first_in >= frame.nb_samples) return {};
      skip = static_cast<int>(aligned - first_in);
      next_out_ = aligned / step * (out_.sample_rate / g);
      aligned_ = true;
    }
    const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame.format)) != 0;
    const int channels = frame.ch_layout.nb_channels;
    const int bytes = av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame.format));
    // Planar audio has one pointer per channel, packed audio a single one, so the skip in bytes
    // differs: 29 samples of packed 16-bit stereo are 29 * 2 * 2 = 116 bytes, while a planar
    // 16-bit channel moves by 58.
    inputs_.assign(planar ? channels : 1, nullptr);
    for (std::size_t c = 0; c < inputs_.size(); ++c)
      inputs_[c] = frame.extended_data[c] + static_cast<std::size_t>(skip) * bytes * (planar ? 1 : channels);
    return convert(inputs_.data(), frame.nb_samples - skip);
  }

  // Takes what the resampler still holds.
  Result<void> drain() {
    // Before alignment no sample has been fed, so there is nothing to take. Otherwise a null input
    // makes swr_convert flush what it has buffered.
    if (!resampler_ || !aligned_) return {};
    return convert(nullptr, 0);
  }

 private:
  Result<void> start_resampler(const AVFrame& frame) {
    av_channel_layout_uninit(&in_layout_.value);
    Layout source;
    // Keeps the frame's layout as it came, not the default put in place of an unspecified one;
    // add() compares later frames with it and would otherwise rebuild the resampler for each of
    // them.
    if (av_channel_layout_copy(&in_layout_.value, &frame.ch_layout) < 0) return fail(av_error_text(AVERROR(ENOMEM)));
    // A stream that names no channel order is taken in the usual one for its count.
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&source.value, frame.ch_layout.nb_channels);
    else if (av_channel_layout_copy(&source.value, &frame.ch_layout) < 0)
      return fail(av_error_text(AVERROR(ENOMEM)));
    Layout target;
    av_channel_layout_default(&target.value, out_.channels);
    SwrContext* raw = nullptr;
    int rc = swr_alloc_set_opts2(&raw, &target.value, AV_SAMPLE_FMT_FLT, out_.sample_rate, &source.value,
                                 static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
    // Takes ownership before rc is looked at, so the context is freed on the failure paths too.
    ResamplerPtr resampler(raw);
    if (rc >= 0) rc = swr_init(resampler.get());
    if (rc < 0) return fail("Failed to decode audio: " + av_error_text(rc));
    // After a format change mid-stream the count goes on from where it was.
    if (resampler_ && aligned_) {
      const std::int64_t g = std::gcd<std::int64_t, std::int64_t>(frame.sample_rate, out_.sample_rate);
      next_out_ = ceil_to_multiple(next_out_, out_.sample_rate / g);
    }
    resampler_ = std::move(resampler);
    in_rate_ = frame.sample_rate;
    in_format_ = frame.format;
    return {};
  }

  // Appends the resampler's output straight to the samples, then cuts away what lies outside the
  // window. A null input with count 0 flushes.
  Result<void> convert(const std::uint8_t** input, int count) {
    const std::size_t frame_bytes = sizeof(float) * static_cast<std::size_t>(out_.channels);
    // An upper bound on the output, so the buffer is grown to it first and shrunk to the kept part
    // below.
    const int room = swr_get_out_samples(resampler_.get(), count);
    if (room <= 0) return {};
    const std::size_t old_size = out_.samples.size();
    out_.samples.resize(old_size + static_cast<std::size_t>(room) * frame_bytes);
    std::uint8_t* target = out_.samples.data() + old_size;
    const int got = swr_convert(resampler_.get(), &target, room, input, count);
    if (got < 0) {
      out_.samples.resize(old_size);
      return fail("Failed to decode audio: " + av_error_text(got));
    }
    // Keep the part of [next_out, next_out + got) inside the window.
    const std::int64_t from = std::max(next_out_, out_.first_frame);
    const std::int64_t to = std::min(next_out_ + got, end_frame_);
    std::size_t kept = 0;
    // With next_out_ 1120, got 1000 and a window of 1500 to 2000, from is 1500 and to is 2000: 500
    // frames are kept, starting 380 frames into the new output. If nothing overlaps, kept stays 0
    // and the resize removes the whole addition.
    if (to > from) {
      kept = static_cast<std::size_t>(to - from) * frame_bytes;
      // The first kept sample fixes first_frame. Audio that starts after the requested frame is
      // reported by this number, not padded with silence.
      if (!produced_) {
        out_.first_frame = from;
        produced_ = true;
      }
      const std::size_t offset = static_cast<std::size_t>(from - next_out_) * frame_bytes;
      // Source and target may overlap, which memcpy would not allow.
      if (offset > 0) std::memmove(target, target + offset, kept);
    }
    out_.samples.resize(old_size + kept);
    // Moves on by everything the resampler gave, kept or not, so that the numbering stays on the
    // file's grid.
    next_out_ += got;
    return {};
  }

  PcmAudio& out_;
  std::int64_t end_frame_;
  double origin_;
  ResamplerPtr resampler_;
  int in_rate_ = 0;
  int in_format_ = -1;
  Layout in_layout_;
  bool aligned_ = false;
  bool produced_ = false;
  // The output frame number of the resampler's next sample; it has a meaning only once aligned_ is
  // set.
  std::int64_t next_out_ = 0;
  std::vector<const std::uint8_t*> inputs_;
};

Result<CodecPtr> open_decoder(const AVStream& stream) {
  const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
  if (codec == nullptr)
    return fail(std::string("Failed to decode audio: no decoder for ") + avcodec_get_name(stream.codecpar->codec_id));
  CodecPtr decoder(avcodec_alloc_context3(codec));
  if (!decoder) return fail(av_error_text(AVERROR(ENOMEM)));
  int rc = avcodec_parameters_to_context(decoder.get(), stream.codecpar);
  if (rc >= 0) {
    // Gives the decoder the unit of the packet timestamps, which it needs to correct them when it
    // trims samples at the start.
    decoder->pkt_timebase = stream.time_base;
    rc = avcodec_open2(decoder.get(), codec, nullptr);
  }
  if (rc < 0) return fail("Failed to decode audio: " + av_error_text(rc));
  return decoder;
}

// Only an estimate to save regrowth while decoding. Without an end frame it uses the container's
// duration plus one second: 10 s at 48000 Hz from frame 96000 gives 480000 - 96000 + 48000 =
// 432000 frames.
void reserve_window(PcmAudio& out, const AVFormatContext& format, const PcmRequest& request) {
  std::int64_t frames = 0;
  if (request.end_frame) {
    frames = *request.end_frame - request.first_frame;
  } else if (format.duration > 0) {
    frames = av_rescale(format.duration, out.sample_rate, AV_TIME_BASE) - request.first_frame + out.sample_rate;
  }
  if (frames > 0)
    out.samples.reserve(out.header_bytes + static_cast<std::size_t>(frames) * sizeof(float) * out.channels);
}

}  // namespace

Result<PcmAudio> decode_pcm(FileInput& input, const PcmRequest& request) {
  AVFormatContext* format = input.format();
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) return fail("No audio stream in media file");
  // Makes the demuxer drop the other streams' packets. The setting stays on the input after this
  // call.
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (static_cast<int>(i) != index) format->streams[i]->discard = AVDISCARD_ALL;
  AVStream* stream = format->streams[index];
  TL_TRY(CodecPtr decoder, open_decoder(*stream));

  PcmAudio out;
  out.sample_rate = request.sample_rate;
  // Mono stays mono; any other channel count is mixed to stereo by the resampler.
  out.channels = stream->codecpar->ch_layout.nb_channels == 1 ? 1 : 2;
  out.first_frame = request.first_frame;
  out.header_bytes = request.header_bytes;
  out.samples.resize(request.header_bytes);
  const std::int64_t end_frame = request.end_frame.value_or(std::numeric_limits<std::int64_t>::max());
  // An empty window is no error: the result holds just the header's room, and reached_end stays
  // false.
  if (end_frame <= request.first_frame) return out;
  reserve_window(out, *format, request);

  // Media time 0 is the file's start, as players and the ffmpeg program count it.
  const double origin =
      format->start_time == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(format->start_time) / AV_TIME_BASE;
  // Frame 480000 at 48000 Hz is 10 s, so the seek aims at 9.8 s plus the origin. A window starting
  // within the first 0.2 s needs no seek and decodes from the current position.
  const double seek_to = static_cast<double>(request.first_frame) / request.sample_rate - kPrerollSeconds;
  if (seek_to > 0) {
    const std::int64_t target =
        av_rescale_q(std::llround((seek_to + origin) * AV_TIME_BASE), AV_TIME_BASE_Q, stream->time_base);
    // Lands on a packet at or before the target; when it cannot, decoding runs from the start.
    avformat_seek_file(format, index, std::numeric_limits<std::int64_t>::min(), target, target, 0);
  }

  WindowWriter writer(out, end_frame, origin);
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  if (!packet || !frame) return fail(av_error_text(AVERROR(ENOMEM)));
  int last_error = 0;
  bool input_done = false;
  while (!writer.full()) {
    int rc = av_read_frame(format, packet.get());
    if (rc < 0) {
      // A read error ends the input as the end of the file does: what decoded plays.
      avcodec_send_packet(decoder.get(), nullptr);
      // The null packet switched the decoder to draining; the loop below still takes its remaining
      // frames before the outer loop ends.
      input_done = true;
    } else {
      if (packet->stream_index == index) {
        rc = avcodec_send_packet(decoder.get(), packet.get());
        if (rc < 0 && rc != AVERROR(EAGAIN)) last_error = rc;  // a damaged packet is skipped
      }
      av_packet_unref(packet.get());
    }
    // One packet may give several frames or none. Taking them until the decoder answers EAGAIN
    // leaves it ready for the next packet.
    while (!writer.full()) {
      rc = avcodec_receive_frame(decoder.get(), frame.get());
      if (rc < 0) {
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) last_error = rc;
        break;
      }
      auto added = writer.add(*frame, stream->time_base);
      av_frame_unref(frame.get());
      if (!added) return Unexpected{std::move(added).error()};
    }
    if (input_done) break;
  }
  if (!writer.full()) {
    TL_CHECK(writer.drain());
    out.reached_end = true;
  }
  // A decoding error counts only when the window got no samples at all; otherwise the partial
  // audio is returned.
  if (!writer.produced() && last_error != 0) return fail("Failed to decode audio: " + av_error_text(last_error));
  return out;
}

}  // namespace tessaline::media
