// The seven frame-rendering commands. Rendering, decoding and image work run
// in the command's own task; the probes run on the blocking pool.
#include "renderer/render_commands.hpp"

#include "renderer/compositor.hpp"
#include "renderer/decoder.hpp"
#include "renderer/image_cache.hpp"
#include "renderer/image_decoder.hpp"
#include "renderer/jpeg_encoder.hpp"
#include "renderer/probe.hpp"
#include "renderer/source_path_text.hpp"

namespace tessaline::renderer {
namespace {

constexpr int kFrameJpegQuality = 85;
constexpr int kThumbnailJpegQuality = 80;

// Checks the path before touching the image, then lets the error's kind choose the prefix, so the
// caller can tell a file that would not open from one that would not decode. The thumbnail and
// image-info commands share it and so report failures alike.
Result<RgbaImage> open_image_for_command(const std::string& file_path) {
  TL_TRY(std::string path, source_path_string(file_path));
  auto decoded = open_image_file(path);
  if (decoded) return std::move(decoded).value();
  const ImageError& error = decoded.error();
  const char* prefix =
      error.kind == ImageError::Kind::Open ? "Failed to open image file: " : "Failed to decode image file: ";
  return fail(prefix + error.message);
}

// Each step leaves at the first error, so a bad scene or time is reported before any composing
// starts.
Result<Bytes> render_frame_bytes(CommandContext& ctx) {
  TL_TRY(SceneDescription scene, ctx.args().required<SceneDescription>("scene"));
  TL_TRY(double time, ctx.args().required<double>("time"));
  TL_TRY(RgbaImage canvas, compose_scene(ctx.app().state<RenderState>(), scene, time));
  return encode_jpeg(canvas, kFrameJpegQuality);
}

// Answers with the frame's raw RGBA bytes, not a JPEG as render_frame_bytes does. No size is sent
// with them.
Result<Bytes> decode_video_frame_bytes(CommandContext& ctx) {
  TL_TRY(std::string file_path, ctx.args().required<std::string>("filePath"));
  TL_TRY(double time, ctx.args().required<double>("time"));
  TL_TRY(std::uint32_t width, ctx.args().required<std::uint32_t>("width"));
  TL_TRY(std::uint32_t height, ctx.args().required<std::uint32_t>("height"));
  // A missing forceCli counts as false.
  TL_TRY(std::optional<bool> force_cli, ctx.args().optional<bool>("forceCli"));
  TL_TRY(std::string path, source_path_string(file_path));
  TL_TRY(auto frame, decode_frame(*ctx.app().state<RenderState>().decoder, path, time, 30.0, width, height,
                                  force_cli.value_or(false)));
  return frame->image.pixels;
}

Result<Bytes> thumbnail_bytes(CommandContext& ctx) {
  TL_TRY(std::string file_path, ctx.args().required<std::string>("filePath"));
  TL_TRY(std::uint32_t width, ctx.args().required<std::uint32_t>("width"));
  TL_TRY(std::uint32_t height, ctx.args().required<std::uint32_t>("height"));
  TL_TRY(RgbaImage image, open_image_for_command(file_path));
  // A zero side becomes 1, so a request for 0x0 yields a 1x1 thumbnail and not an error.
  width = std::max<std::uint32_t>(width, 1);
  height = std::max<std::uint32_t>(height, 1);
  // This must come before the resize, because resize_picture allocates its output without a limit
  // of its own. A picture of exactly the limit passes: 16384 x 8192 x 4 is 512 MiB.
  if (rgba_byte_count(width, height) > kMaxPictureBytes) {
    return fail("Invalid thumbnail size: " + std::to_string(width) + "x" + std::to_string(height));
  }
  return encode_jpeg(resize_picture(image, width, height), kThumbnailJpegQuality);
}

Reply bytes_reply(Result<Bytes> bytes) {
  if (!bytes) return Reply::error(std::move(bytes).error());
  return Reply::byte_array(*bytes);
}

// Runs a probe on the blocking pool once the path has been checked.
template <class Probe>
Outcome probe_on_blocking_pool(CommandContext& ctx, Probe probe) {
  // The argument and the path are checked in the command's own task, so a bad request is answered
  // without queueing a job.
  auto file_path = ctx.args().required<std::string>("filePath");
  if (!file_path) return Reply::error(std::move(file_path).error());
  auto path = source_path_string(*file_path);
  if (!path) return Reply::error(std::move(path).error());
  // The job owns copies of the probe and the checked path, so it depends on no local of this
  // function however late it runs.
  return ctx.run_blocking_job(
      "Probe", [probe, checked = std::move(path).value()]() -> Reply { return reply_from(probe(checked)); });
}

}  // namespace

Outcome render_frame_command(CommandContext& ctx) { return bytes_reply(render_frame_bytes(ctx)); }

Outcome decode_video_frame_command(CommandContext& ctx) { return bytes_reply(decode_video_frame_bytes(ctx)); }

Outcome clear_render_caches_command(CommandContext& ctx) {
  RenderState& state = ctx.app().state<RenderState>();
  // state.renderer points to this same DecoderState, so one call covers the decoded frames of both
  // rendering and direct decoding.
  clear_frame_cache(*state.decoder);
  clear_image_cache(*state.renderer);
  return Reply::null();
}

Outcome get_video_info_command(CommandContext& ctx) {
  return probe_on_blocking_pool(ctx, [](const std::string& path) { return probe_video_native(path); });
}

Outcome get_media_duration_command(CommandContext& ctx) {
  // Wraps the number as Json so that both probes hand reply_from the same kind of result.
  return probe_on_blocking_pool(ctx, [](const std::string& path) -> Result<Json> {
    TL_TRY(double seconds, probe_media_duration(path));
    return Json(seconds);
  });
}

Outcome generate_image_thumbnail_command(CommandContext& ctx) { return bytes_reply(thumbnail_bytes(ctx)); }

// The size comes from the decoded picture, so a file that can't be decoded gives an error even if
// its header is readable. The cost is a decode whose pixels are dropped.
Outcome get_image_info_command(CommandContext& ctx) {
  auto file_path = ctx.args().required<std::string>("filePath");
  if (!file_path) return Reply::error(std::move(file_path).error());
  auto image = open_image_for_command(*file_path);
  if (!image) return Reply::error(std::move(image).error());
  Json info = Json::object();
  info["width"] = image->width;
  info["height"] = image->height;
  return Reply::value(std::move(info));
}

}  // namespace tessaline::renderer
