#include "renderer/image_decoder.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_PSD
#define STBI_NO_PIC
#include <stb/stb_image.h>

extern "C" {
#include <libavutil/imgutils.h>
}

#include "lib/file_io.hpp"
#include "media/custom_input.hpp"
#include "renderer/av_util.hpp"
#include "renderer/local_media_path.hpp"

namespace tessaline::renderer {
namespace {

enum class Codec { Stb, Ffmpeg, Farbfeld };

struct Format {
  const char* extension;
  Codec codec;
  const char* demuxer;  // FFmpeg's input format for Codec::Ffmpeg
};

// One table for the image cache and the image commands.
constexpr std::array kFormats{Format{"png", Codec::Stb, nullptr},          Format{"jpg", Codec::Stb, nullptr},
                              Format{"jpeg", Codec::Stb, nullptr},         Format{"jpe", Codec::Stb, nullptr},
                              Format{"jfif", Codec::Stb, nullptr},         Format{"gif", Codec::Stb, nullptr},
                              Format{"bmp", Codec::Stb, nullptr},          Format{"tga", Codec::Stb, nullptr},
                              Format{"hdr", Codec::Stb, nullptr},          Format{"pnm", Codec::Stb, nullptr},
                              Format{"ppm", Codec::Stb, nullptr},          Format{"pgm", Codec::Stb, nullptr},
                              Format{"pbm", Codec::Ffmpeg, "pbm_pipe"},    Format{"pam", Codec::Ffmpeg, "pam_pipe"},
                              Format{"webp", Codec::Ffmpeg, "webp_pipe"},  Format{"tif", Codec::Ffmpeg, "tiff_pipe"},
                              Format{"tiff", Codec::Ffmpeg, "tiff_pipe"},  Format{"dds", Codec::Ffmpeg, "dds_pipe"},
                              Format{"exr", Codec::Ffmpeg, "exr_pipe"},    Format{"qoi", Codec::Ffmpeg, "qoi_pipe"},
                              Format{"ico", Codec::Ffmpeg, "ico"},         Format{"ff", Codec::Farbfeld, nullptr},
                              Format{"farbfeld", Codec::Farbfeld, nullptr}};

std::optional<Format> format_of(std::string_view path) {
  std::size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const Format& f : kFormats) {
    if (ext == f.extension) return f;
  }
  return std::nullopt;
}

std::string too_large(std::uint64_t w, std::uint64_t h) {
  return "Image of " + std::to_string(w) + "x" + std::to_string(h) + " exceeds the 512 MiB decoding limit";
}

// stb_image picks a format by content; the extension's format must be the one it finds.
bool stb_content_matches(std::string_view extension, const stbi_uc* data, int len) {
  stbi__context s;
  stbi__start_mem(&s, data, len);
  if (extension == "png") return stbi__png_test(&s) != 0;
  if (extension == "gif") return stbi__gif_test(&s) != 0;
  if (extension == "bmp") return stbi__bmp_test(&s) != 0;
  if (extension == "hdr") return stbi__hdr_test(&s) != 0;
  if (extension == "pnm" || extension == "ppm" || extension == "pgm") return stbi__pnm_test(&s) != 0;
  if (extension == "tga") {
    for (auto test : {stbi__jpeg_test, stbi__png_test, stbi__bmp_test, stbi__gif_test, stbi__hdr_test}) {
      stbi__start_mem(&s, data, len);
      if (test(&s)) return false;
    }
    stbi__start_mem(&s, data, len);
    return stbi__tga_test(&s) != 0;
  }
  return stbi__jpeg_test(&s) != 0;  // jpg, jpeg, jpe, jfif
}

Result<RgbaImage, std::string> decode_stb(const std::string& bytes, std::string_view extension) {
  auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  int len = static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX));
  if (!stb_content_matches(extension, data, len)) {
    return fail("The file's content is not " + std::string(extension) + " image data");
  }
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, len, &w, &h, &channels)) return fail(std::string(stbi_failure_reason()));
  if (rgba_byte_count(w, h) > kMaxPictureBytes) return fail(too_large(w, h));
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(data, len, &w, &h, &channels, 4),
                                                   stbi_image_free);
  if (!pixels) return fail(std::string(stbi_failure_reason()));
  RgbaImage image;
  image.width = static_cast<std::uint32_t>(w);
  image.height = static_cast<std::uint32_t>(h);
  image.pixels.assign(pixels.get(), pixels.get() + rgba_byte_count(image.width, image.height));
  return image;
}

std::uint32_t read_be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// farbfeld: "farbfeld", width and height as big-endian 32-bit, then 16-bit big-endian RGBA.
Result<RgbaImage, std::string> decode_farbfeld(const std::string& bytes) {
  auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 16 || std::memcmp(p, "farbfeld", 8) != 0) return fail(std::string("Invalid farbfeld header"));
  std::uint32_t w = read_be32(p + 8), h = read_be32(p + 12);
  std::uint64_t samples = static_cast<std::uint64_t>(w) * h * 4;
  if (samples * 1 > kMaxPictureBytes) return fail(too_large(w, h));
  if (bytes.size() - 16 < samples * 2) return fail(std::string("Truncated farbfeld pixel data"));
  RgbaImage image;
  image.width = w;
  image.height = h;
  image.pixels.resize(samples);
  // 16 to 8 bits with rounding, as v * 255 / 65535.
  for (std::uint64_t i = 0; i < samples; ++i) {
    std::uint32_t v = (std::uint32_t{p[16 + 2 * i]} << 8) | p[16 + 2 * i + 1];
    image.pixels[i] = static_cast<std::uint8_t>((v * 255 + 32767) / 65535);
  }
  return image;
}

// Bytes in memory served to FFmpeg as a read-only stream.
struct MemoryReader {
  const std::string* bytes;
  std::size_t position = 0;
  static int read(void* opaque, std::uint8_t* buf, int size) {
    auto* self = static_cast<MemoryReader*>(opaque);
    std::size_t left = self->bytes->size() - self->position;
    if (left == 0) return AVERROR_EOF;
    std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(size));
    std::memcpy(buf, self->bytes->data() + self->position, n);
    self->position += n;
    return static_cast<int>(n);
  }
  static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<MemoryReader*>(opaque);
    auto size = static_cast<std::int64_t>(self->bytes->size());
    if (whence == AVSEEK_SIZE) return size;
    std::int64_t base = (whence & 3) == SEEK_CUR   ? static_cast<std::int64_t>(self->position)
                        : (whence & 3) == SEEK_END ? size
                                                   : 0;
    std::int64_t target = base + offset;
    if (target < 0 || target > size) return AVERROR(EINVAL);
    self->position = static_cast<std::size_t>(target);
    return target;
  }
};

// Refuses a picture over the limit when the decoder asks for its buffer,
// which it does once it has read the header's dimensions and before it
// decodes any pixel.
struct PictureGuard {
  int refused_width = 0;
  int refused_height = 0;

  static int get_buffer(AVCodecContext* context, AVFrame* frame, int flags) {
    auto* guard = static_cast<PictureGuard*>(context->opaque);
    if (rgba_byte_count(static_cast<std::uint32_t>(std::max(frame->width, 0)),
                        static_cast<std::uint32_t>(std::max(frame->height, 0))) > kMaxPictureBytes) {
      guard->refused_width = context->width;
      guard->refused_height = context->height;
      return AVERROR(ENOMEM);
    }
    return avcodec_default_get_buffer2(context, frame, flags);
  }
};

Result<RgbaImage, std::string> decode_ffmpeg(const std::string& bytes, const char* demuxer) {
  const AVInputFormat* input_format = av_find_input_format(demuxer);
  if (input_format == nullptr) return fail(std::string("No decoder for this image format"));
  MemoryReader reader{&bytes};
  TL_TRY(media::CustomInput opened,
         media::open_custom_input(&reader, &MemoryReader::read, &MemoryReader::seek, input_format));
  const FormatPtr& input = opened.format;
  // No stream-information pass: it would decode the whole picture with a
  // decoder of its own, unguarded, before the size could be checked.
  int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return fail(av_error_text(index));
  TL_TRY(CodecPtr decoder, open_stream_decoder(input->streams[index], "", "", false));
  PictureGuard guard;
  decoder->opaque = &guard;
  decoder->get_buffer2 = &PictureGuard::get_buffer;
  FramePtr frame(av_frame_alloc());
  PacketPtr packet(av_packet_alloc());
  if (!frame || !packet) return fail(av_error_text(AVERROR(ENOMEM)));
  bool flushed = false;
  int rc = 0;
  for (;;) {
    rc = avcodec_receive_frame(decoder.get(), frame.get());
    if (rc >= 0) break;
    if (guard.refused_width != 0) return fail(too_large(guard.refused_width, guard.refused_height));
    if (rc != AVERROR(EAGAIN) || flushed) return fail(av_error_text(rc == AVERROR_EOF ? AVERROR_INVALIDDATA : rc));
    rc = av_read_frame(input.get(), packet.get());
    if (rc < 0) {
      flushed = true;
      avcodec_send_packet(decoder.get(), nullptr);
      continue;
    }
    if (packet->stream_index == index) {
      int sent = avcodec_send_packet(decoder.get(), packet.get());
      av_packet_unref(packet.get());
      if (guard.refused_width != 0) return fail(too_large(guard.refused_width, guard.refused_height));
      if (sent < 0 && sent != AVERROR(EAGAIN)) return fail(av_error_text(sent));
    } else {
      av_packet_unref(packet.get());
    }
  }
  if (frame->width <= 0 || frame->height <= 0) return fail(av_error_text(AVERROR_INVALIDDATA));
  auto w = static_cast<std::uint32_t>(frame->width), h = static_cast<std::uint32_t>(frame->height);
  if (rgba_byte_count(w, h) > kMaxPictureBytes) return fail(too_large(w, h));
  ScalerPtr scaler(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                                  frame->height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr));
  if (!scaler) return fail(std::string("Unsupported pixel format"));
  TL_TRY(auto pixels, scale_to_rgba(scaler.get(), *frame, frame->width, frame->height));
  return RgbaImage{w, h, std::move(pixels)};
}

}  // namespace

bool is_known_image_extension(std::string_view path) { return format_of(path).has_value(); }

Result<RgbaImage, std::string> decode_image_bytes(const std::string& path, const std::string& bytes) {
  auto format = format_of(path);
  if (!format) return fail(std::string(kUnknownImageFormat));
  switch (format->codec) {
    case Codec::Stb:
      return decode_stb(bytes, format->extension);
    case Codec::Farbfeld:
      return decode_farbfeld(bytes);
    case Codec::Ffmpeg:
      return decode_ffmpeg(bytes, format->demuxer);
  }
  return fail(std::string(kUnknownImageFormat));
}

Result<RgbaImage, ImageError> open_image_file(const std::string& path) {
  using Error = Unexpected<ImageError>;
  auto checked = local_media_file(path);
  if (!checked) return Error{{ImageError::Kind::Open, checked.error()}};
  auto contents = read_file_bytes(*checked, FinalLink::Refuse, kMaxImageFileBytes);
  if (!contents && contents.error() == std::errc::file_too_large)
    return Error{{ImageError::Kind::Decode, "Image file exceeds the 1 GiB reading limit"}};
  if (!contents) return Error{{ImageError::Kind::Open, os_error_text(contents.error())}};
  auto decoded = decode_image_bytes(path, *contents);
  if (!decoded) return Error{{ImageError::Kind::Decode, std::move(decoded).error()}};
  return std::move(decoded).value();
}

}  // namespace tessaline::renderer
