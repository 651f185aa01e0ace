/*
 * Opens a media file through FFmpeg and reports what its headers say, either as a JSON record
 * about the video or as a plain duration in seconds. The video probe picks the best video stream,
 * opens a decoder for it to learn size and pixel format, then walks the streams to count the audio
 * ones. From the frame rates, the container name and the first audio codec it decides whether the
 * file is flagged for CLI decoding. Nothing is kept between calls, and the FFmpeg objects are
 * released when the probe returns.
 */
#include "renderer/probe.hpp"

#include <cmath>
#include <iostream>
#include <optional>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "renderer/av_util.hpp"

namespace tessaline::renderer {
namespace {

// An unknown rate such as 0/0 becomes 0, which is_variable_frame_rate treats as "no rate" instead
// of dividing by it.
double rational_or_zero(AVRational r) { return r.den > 0 ? static_cast<double>(r.num) / r.den : 0.0; }

Json integer_or_null(bool present, int value) { return present ? Json(value) : Json(nullptr); }

}  // namespace

// A base rate above 1000 decides alone, even when the average is unknown. Otherwise both must be
// known and differ by more than a fifth of the average: base 60 against average 30 gives 1.0 and
// counts as variable, while 30 against 29.97 gives about 0.001 and does not.
bool is_variable_frame_rate(double average, double base) {
  if (base > 1000) return true;
  return base > 0 && average > 0 && std::fabs(base - average) / average > 0.2;
}

Result<Json> probe_video_native(const std::string& path) {
  TL_TRY(FormatPtr input, open_media_input(path));
  int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return fail("No video stream found");
  const AVStream* stream = input->streams[index];
  TL_TRY(CodecPtr decoder, open_stream_decoder(stream, "Failed to create codec context: ",
                                               "Failed to create video decoder context: ", false));

  // The average rate is preferred, and r_frame_rate steps in only when the average has a zero or
  // negative part. If neither is usable, fps is reported as 30.0 while its numerator and
  // denominator are null.
  AVRational rate = stream->avg_frame_rate.num >= 1 && stream->avg_frame_rate.den >= 1 ? stream->avg_frame_rate
                                                                                       : stream->r_frame_rate;
  const bool has_rate = rate.num > 0 && rate.den > 0;
  const AVRational tb = stream->time_base;
  const bool has_time_base = tb.num > 0 && tb.den > 0;

  double duration = 0;
  // The container counts in microseconds. FFmpeg marks an unknown duration with a negative value,
  // so the test for more than zero also rejects that marker.
  if (input->duration > 0) {
    duration = static_cast<double>(input->duration) / 1000000.0;
  } else if (tb.den > 0 && stream->duration > 0) {
    // A stream counts in its own time base: 153600 ticks of 1/15360 make 10 seconds. With neither
    // duration known, the record carries 0 and the probe still succeeds.
    duration = static_cast<double>(tb.num) * static_cast<double>(stream->duration) / tb.den;
  }

  const AVPixFmtDescriptor* pix = decoder->pix_fmt == AV_PIX_FMT_NONE ? nullptr : av_pix_fmt_desc_get(decoder->pix_fmt);

  std::uint64_t audio_streams = 0;
  std::optional<std::string> audio_codec;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVCodecParameters* par = input->streams[i]->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    // The count rises for each audio stream, but only the first one names the codec. If its
    // context can't be set up, audioCodec stays null and the stream is still counted.
    if (audio_streams++ == 0) {
      CodecPtr context(avcodec_alloc_context3(nullptr));
      if (context && avcodec_parameters_to_context(context.get(), par) >= 0) {
        audio_codec = avcodec_get_name(context->codec_id);
      }
    }
  }

  const bool vfr =
      is_variable_frame_rate(rational_or_zero(stream->avg_frame_rate), rational_or_zero(stream->r_frame_rate));
  // FFmpeg gives this demuxer a comma-separated list of names, so the family is found by substring
  // and not by equality.
  const std::string demuxer = input->iformat->name;
  const bool mp4_family = demuxer.find("mov") != std::string::npos || demuxer.find("mp4") != std::string::npos ||
                          demuxer.find("m4a") != std::string::npos;
  // An empty optional never equals "opus", so a file without audio is not flagged here.
  const bool opus_in_mp4 = mp4_family && audio_codec == "opus";
  const bool needs_cli = opus_in_mp4 || vfr;
  if (needs_cli) {
    std::cerr << "[probe] Flagging " << path << " for CLI decode (opus_in_mp4=" << (opus_in_mp4 ? "true" : "false")
              << ", vfr=" << (vfr ? "true" : "false") << ")" << std::endl;
  }

  Json info = Json::object();
  // Negative sizes are raised to 0 first, since the unsigned cast would turn them into huge
  // numbers.
  info["width"] = static_cast<std::uint32_t>(std::max(decoder->width, 0));
  info["height"] = static_cast<std::uint32_t>(std::max(decoder->height, 0));
  info["duration"] = duration;
  info["fps"] = has_rate ? static_cast<double>(rate.num) / rate.den : 30.0;
  info["fpsNumerator"] = integer_or_null(has_rate, rate.num);
  info["fpsDenominator"] = integer_or_null(has_rate, rate.den);
  info["timebaseNumerator"] = integer_or_null(has_time_base, tb.num);
  info["timebaseDenominator"] = integer_or_null(has_time_base, tb.den);
  info["codec"] = avcodec_get_name(stream->codecpar->codec_id);
  info["pixFmt"] = pix != nullptr ? pix->name : "unknown";
  info["audioStreamCount"] = audio_streams;
  info["audioCodec"] = audio_codec ? Json(*audio_codec) : Json(nullptr);
  info["needsCliDecode"] = needs_cli;
  return info;
}

// Reads only the container's duration. There is no fall-back to a stream's own duration as in
// probe_video_native, and zero counts as missing.
Result<double> probe_media_duration(const std::string& path) {
  TL_TRY(FormatPtr input, open_media_input(path));
  if (input->duration > 0) return static_cast<double>(input->duration) / 1000000.0;
  return fail("Missing media duration");
}

}  // namespace tessaline::renderer
