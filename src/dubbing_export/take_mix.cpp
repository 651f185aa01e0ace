/*
 * Decodes one take with the FFmpeg libraries, runs it through a small filter graph and adds the
 * result to the shared mix. Packets go to the decoder, its frames to the graph's source, and
 * whatever the sink has ready goes straight into the buffer, so a take is never held whole in
 * memory. Most of a late take's delay is turned into an output offset instead of silence to be
 * filtered, which keeps the cost tied to the take's length rather than its start time.
 */
#include "dubbing_export/take_mix.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <memory>
#include <numeric>
#include <string>

#include "media/av_handles.hpp"

namespace tessaline::dubbing_export {
namespace {

// Silence kept ahead of a take so the resampler's start-up reflection sees only zeros.
constexpr std::int64_t kLeadInSamples = 1024;

struct GraphFreer {
  void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
struct InOutFreer {
  void operator()(AVFilterInOut* io) const { avfilter_inout_free(&io); }
};

// Handles a single take: the position counters and the decoder and filter state are not reset, so
// each take needs a new object.
class TakeChain {
 public:
  TakeChain(const std::filesystem::path& take, MixBuffer& mix) : take_(take), mix_(mix) {}

  // The order is fixed: the delay is counted in samples of the take's own rate, known once the
  // decoder is open, and the graph needs both that decoder and the lead-in.
  Result<void> run(std::uint64_t start_ms) {
    TL_CHECK(open());
    const std::int64_t delay = adelay_samples(start_ms, codec_->sample_rate);
    const DelaySplit split = split_delay(delay, codec_->sample_rate);
    offset_ = split.output_offset;
    TL_CHECK(build_graph(split.lead_in));
    TL_CHECK(decode_all());
    return {};
  }

 private:
  Result<void> failed(const std::string& step, int code) const {
    return fail("Failed to " + step + " dub take " + take_.string() + ": " + media::av_error_text(code));
  }

  // Leaves format_, codec_ and stream_ ready for decoding. A negative stream_ from the search is
  // an FFmpeg error code and is reported as such.
  Result<void> open() {
    AVFormatContext* raw = nullptr;
    // The "file:" protocol keeps a path from being read as any other URL.
    const std::string url = "file:" + take_.string();
    if (int rc = avformat_open_input(&raw, url.c_str(), nullptr, nullptr); rc < 0) return failed("open", rc);
    format_.reset(raw);
    // WAV and MP3 headers name rate and layout; probing by decoding is only
    // needed when a header leaves them out.
    if (format_->nb_streams == 0 || format_->streams[0]->codecpar->sample_rate == 0) {
      if (int rc = avformat_find_stream_info(format_.get(), nullptr); rc < 0) return failed("read", rc);
    }
    const AVCodec* decoder = nullptr;
    // Also picks the decoder for the chosen stream. Cover art or other streams in the file are
    // passed over later by comparing indexes.
    stream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream_ < 0) return failed("find audio in", stream_);
    codec_.reset(avcodec_alloc_context3(decoder));
    if (!codec_) return failed("decode", AVERROR(ENOMEM));
    AVStream* stream = format_->streams[stream_];
    if (int rc = avcodec_parameters_to_context(codec_.get(), stream->codecpar); rc < 0) return failed("decode", rc);
    codec_->pkt_timebase = stream->time_base;
    if (int rc = avcodec_open2(codec_.get(), decoder, nullptr); rc < 0) return failed("decode", rc);
    return {};
  }

  // Builds source, delay, resampler, stereo conversion and sink. The source is described from the
  // open decoder, since its frames must arrive in exactly that rate, format and layout.
  Result<void> build_graph(std::int64_t lead_in) {
    graph_.reset(avfilter_graph_alloc());
    if (!graph_) return failed("mix", AVERROR(ENOMEM));
    graph_->nb_threads = 1;
    AVChannelLayout layout{};
    // Some files give a channel count but no layout; the default for that count is used then, such
    // as stereo for two.
    if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&layout, codec_->ch_layout.nb_channels);
    else
      av_channel_layout_copy(&layout, &codec_->ch_layout);
    char layout_text[128] = {};
    av_channel_layout_describe(&layout, layout_text, sizeof layout_text);
    av_channel_layout_uninit(&layout);
    const std::string source_args =
        "time_base=1/" + std::to_string(codec_->sample_rate) + ":sample_rate=" + std::to_string(codec_->sample_rate) +
        ":sample_fmt=" + av_get_sample_fmt_name(codec_->sample_fmt) + ":channel_layout=" + layout_text;
    if (int rc = avfilter_graph_create_filter(&source_, avfilter_get_by_name("abuffer"), "in", source_args.c_str(),
                                              nullptr, graph_.get());
        rc < 0)
      return failed("mix", rc);
    // Allocated without being initialized, because the sample format has to be set before
    // avfilter_init_str.
    sink_ = avfilter_graph_alloc_filter(graph_.get(), avfilter_get_by_name("abuffersink"), "out");
    if (sink_ == nullptr) return failed("mix", AVERROR(ENOMEM));
    // The mixer adds in single-precision float, as the single-run graph's mixer does.
    const AVSampleFormat formats[] = {AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_NONE};
    if (int rc = av_opt_set_int_list(sink_, "sample_fmts", formats, AV_SAMPLE_FMT_NONE, AV_OPT_SEARCH_CHILDREN); rc < 0)
      return failed("mix", rc);
    if (int rc = avfilter_init_str(sink_, nullptr); rc < 0) return failed("mix", rc);

    // The names are seen from outside the chain: `outputs` is the source's free output, which
    // feeds the chain's input "in", and `inputs` is the sink's, fed by its "out".
    std::unique_ptr<AVFilterInOut, InOutFreer> outputs(avfilter_inout_alloc());
    std::unique_ptr<AVFilterInOut, InOutFreer> inputs(avfilter_inout_alloc());
    if (!outputs || !inputs) return failed("mix", AVERROR(ENOMEM));
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    // The "S" makes the delay a count of samples instead of milliseconds, so the lead-in is exact;
    // all=1 applies it to every channel.
    const std::string chain =
        "adelay=" + std::to_string(lead_in) + "S:all=1,aresample=44100,aformat=channel_layouts=stereo";
    // The parser consumes these lists and writes back what is left of them, so ownership is given
    // up for the call and taken again after it, on failure too.
    AVFilterInOut* in_raw = inputs.release();
    AVFilterInOut* out_raw = outputs.release();
    int rc = avfilter_graph_parse_ptr(graph_.get(), chain.c_str(), &in_raw, &out_raw, nullptr);
    inputs.reset(in_raw);
    outputs.reset(out_raw);
    if (rc < 0) return failed("mix", rc);
    if (int cfg = avfilter_graph_config(graph_.get(), nullptr); cfg < 0) return failed("mix", cfg);
    return {};
  }

  // Moves all finished output into the mix. EAGAIN only means that the graph wants more input, so
  // it ends the loop without an error.
  Result<void> drain_sink() {
    media::FramePtr frame(av_frame_alloc());
    while (true) {
      int rc = av_buffersink_get_frame(sink_, frame.get());
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
      if (rc < 0) return failed("mix", rc);
      // The sink delivers packed stereo floats, so data[0] holds both channels interleaved, two
      // values per frame.
      const auto count = static_cast<std::size_t>(frame->nb_samples) * 2;
      // The place comes from a running count, not from timestamps: the chain's output is laid down
      // without gaps from offset_ on.
      TL_CHECK(mix_.add(offset_ + produced_, {reinterpret_cast<const float*>(frame->data[0]), count}));
      produced_ += static_cast<std::uint64_t>(frame->nb_samples);
      av_frame_unref(frame.get());
    }
  }

  // A null frame marks the end of the input and makes the graph release what the resampler still
  // holds.
  Result<void> filter(AVFrame* frame) {
    if (int rc = av_buffersrc_add_frame_flags(source_, frame, 0); rc < 0) return failed("mix", rc);
    return drain_sink();
  }

  // One packet can yield several frames or none, so the decoder is emptied after each send.
  Result<void> receive_frames() {
    media::FramePtr frame(av_frame_alloc());
    while (true) {
      int rc = avcodec_receive_frame(codec_.get(), frame.get());
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
      if (rc < 0) return failed("decode", rc);
      TL_CHECK(filter(frame.get()));
      av_frame_unref(frame.get());
    }
  }

  Result<void> decode_all() {
    media::PacketPtr packet(av_packet_alloc());
    while (true) {
      int rc = av_read_frame(format_.get(), packet.get());
      if (rc == AVERROR_EOF) break;
      if (rc < 0) return failed("read", rc);
      if (packet->stream_index == stream_) {
        rc = avcodec_send_packet(codec_.get(), packet.get());
        av_packet_unref(packet.get());
        // A damaged packet is skipped, as the ffmpeg program does.
        if (rc < 0 && rc != AVERROR_INVALIDDATA && rc != AVERROR(EAGAIN)) return failed("decode", rc);
        TL_CHECK(receive_frames());
      } else {
        av_packet_unref(packet.get());
      }
    }
    // A null packet switches the decoder to draining. Its last frames must pass through the graph
    // before the graph itself is flushed, or the end of the take would be lost.
    avcodec_send_packet(codec_.get(), nullptr);
    TL_CHECK(receive_frames());
    return filter(nullptr);
  }

  std::filesystem::path take_;
  MixBuffer& mix_;
  media::FormatPtr format_;
  media::CodecPtr codec_;
  std::unique_ptr<AVFilterGraph, GraphFreer> graph_;
  // source_ and sink_ belong to graph_ and are freed with it.
  AVFilterContext* source_ = nullptr;
  AVFilterContext* sink_ = nullptr;
  int stream_ = -1;
  // Output frames at 44,100 Hz: where the chain's output starts in the mix, and how many have been
  // added so far.
  std::uint64_t offset_ = 0;
  std::uint64_t produced_ = 0;
};

}  // namespace

// 1,001 ms at 44,100 Hz is 44,144.1 samples, cut to 44,144.
std::int64_t adelay_samples(std::uint64_t start_ms, int sample_rate) {
  // Mirrors the filter's arithmetic, all in single precision: milliseconds times the rate, over 1000,
  // truncated. Large starts lose precision there, and the mix must land where the filter puts it.
  const float delay = static_cast<float>(start_ms);
  const float divisor = 1000.0f;
  return static_cast<std::int64_t>(delay * static_cast<float>(sample_rate) / divisor);
}

// At 48,000 Hz the common divisor is 300, so 160 input samples match 147 output frames. A 1,500 ms
// start is 72,000 samples: the lead-in is 1024 + 70,976 % 160 = 1,120, leaving 443 periods, or
// 65,121 output frames. The lead-in adds 1,029 more, which lands on 66,150, exactly 1.5 s. The
// rate must be above zero, as the period is a divisor.
DelaySplit split_delay(std::int64_t delay_samples, int sample_rate) {
  const std::int64_t common = std::gcd<std::int64_t, std::int64_t>(sample_rate, kMixRate);
  const std::int64_t period_in = sample_rate / common;
  const std::int64_t period_out = kMixRate / common;
  // A short delay is fed whole; this also keeps the remainder below from going negative.
  if (delay_samples < kLeadInSamples + period_in) return {delay_samples, 0};
  const std::int64_t lead_in = kLeadInSamples + (delay_samples - kLeadInSamples) % period_in;
  const std::int64_t periods = (delay_samples - lead_in) / period_in;
  return {lead_in, static_cast<std::uint64_t>(periods * period_out)};
}

// A failure midway leaves the samples already added in the mix, so the caller has to give up the
// whole buffer.
Result<void> add_take(const std::filesystem::path& take, std::uint64_t start_ms, MixBuffer& mix) {
  return TakeChain(take, mix).run(start_ms);
}

}  // namespace tessaline::dubbing_export
