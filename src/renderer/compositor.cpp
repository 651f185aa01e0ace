/*
 * Builds one picture of a scene at a given time. compose_scene makes the canvas, fills the
 * background, then draws the active layers in list order, so later ones cover earlier ones. A blur
 * background first draws the active video layers on a scratch picture, enlarges that and blurs its
 * middle onto the canvas. Both passes take frames and placements from one FrameMemo, which lives
 * for a single call, so a video shown in both is decoded and resized once. Positions are clipped
 * in 64-bit integers, and pixels are blended with straight, not premultiplied, alpha.
 */
#include "renderer/compositor.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "renderer/decoder.hpp"
#include "renderer/gaussian_blur.hpp"
#include "renderer/image_cache.hpp"
#include "renderer/text_renderer.hpp"

namespace tessaline::renderer {
namespace {

// From this standard deviation on, a blur background is made on a reduced picture.
constexpr float kMinReducedSigma = 8.0f;

// Where a placed picture lands: its visible part, resized (empty when the
// picture is drawn at its own size), and that part's top-left canvas corner.
struct Placement {
  bool visible = false;
  RgbaImage resized;
  std::int64_t left = 0, top = 0;
};

// Fits the picture inside the canvas with its aspect ratio kept, applies the scale, and centres it
// with the position as an offset. A 1280x720 picture on 1920x1080 at scale 0.5 becomes 960x540 at
// left 480, top 270.
Placement compute_placement(std::uint32_t canvas_width, std::uint32_t canvas_height, const RgbaImage& picture,
                            const TransformDesc& transform) {
  const double W = canvas_width, H = canvas_height;
  double fx = W / picture.width, fy = H / picture.height;
  // A ratio is NaN only when both of its sizes are 0; the other ratio then decides, since std::min
  // gives no dependable answer with NaN.
  double fit = std::isnan(fx) ? fy : std::isnan(fy) ? fx : std::min(fx, fy);
  const double sw = picture.width * fit * transform.scale;
  const double sh = picture.height * fit * transform.scale;
  const std::int64_t left = saturate_i32(W * 0.5 + transform.position.x - sw * 0.5);
  const std::int64_t top = saturate_i32(H * 0.5 + transform.position.y - sh * 0.5);
  // A negative scale becomes size 0 here and so ends as not visible below.
  const std::uint32_t rw = saturate_u32(std::max(sw, 0.0)), rh = saturate_u32(std::max(sh, 0.0));
  // The visible window of the resized picture, in its own pixels.
  const std::int64_t vx0 = std::max<std::int64_t>(0, -left), vy0 = std::max<std::int64_t>(0, -top);
  // Only the part on the canvas is resized. With the 960 wide picture moved right by 1200, left is
  // 1680 and vx1 is 240, so 240 columns are made instead of 960.
  const std::int64_t vx1 = std::min<std::int64_t>(rw, static_cast<std::int64_t>(canvas_width) - left);
  const std::int64_t vy1 = std::min<std::int64_t>(rh, static_cast<std::int64_t>(canvas_height) - top);
  Placement placed;
  if (vx1 <= vx0 || vy1 <= vy0 || picture.width == 0 || picture.height == 0) return placed;
  placed.visible = true;
  // At its own size the picture is not resampled. The corner may then be negative, because the
  // whole picture is handed to blend_over, which clips it.
  if (rw == picture.width && rh == picture.height) {
    placed.left = left;
    placed.top = top;
    return placed;
  }
  placed.resized = resize_window(picture, rw, rh, static_cast<std::uint32_t>(vx0), static_cast<std::uint32_t>(vy0),
                                 static_cast<std::uint32_t>(vx1 - vx0), static_cast<std::uint32_t>(vy1 - vy0));
  // The resized picture starts at the visible window, so its corner moves along: left -520 with
  // vx0 520 lands at 0.
  placed.left = left + vx0;
  placed.top = top + vy0;
  return placed;
}

void blend_placement(RgbaImage& canvas, const RgbaImage& picture, const Placement& placed, double opacity) {
  if (!placed.visible) return;
  // A resized width of 0 is the mark for drawing the original picture.
  blend_over(canvas, placed.resized.width == 0 ? picture : placed.resized, placed.left, placed.top, opacity);
}

// Video frames fetched once per render call, shared by the blur and layer
// passes, and each frame's placement, which both passes draw alike.
class FrameMemo {
 public:
  // Only references are kept, so the state and the scene must outlive the memo.
  FrameMemo(RenderState& state, const SceneDescription& scene) : state_(state), scene_(scene) {}

  Result<std::shared_ptr<const CachedFrame>> fetch(const VideoLayer& layer, double source_time) {
    double n = std::round(scene_.fps * source_time);
    // Converting a double outside the target's range is undefined, so NaN and values up to 0
    // become frame 0, and values from 2^64 on the largest number. At 30 fps, source times 1.0 and
    // 1.01 both round to frame 30 and share one entry.
    std::uint64_t number = std::isnan(n) || n <= 0 ? 0 : n >= 1.8446744073709552e19 ? UINT64_MAX : std::uint64_t(n);
    auto key = std::make_pair(layer.file_path, number);
    auto it = frames_.find(key);
    if (it != frames_.end()) return it->second;
    // An error returns before anything is stored, so a later fetch of the same frame tries again
    // and can report it.
    TL_TRY(auto frame, decode_frame(*state_.decoder, layer.file_path, source_time, scene_.fps, scene_.width,
                                    scene_.height, layer.force_cli_decode));
    frames_.emplace(std::move(key), frame);
    return frame;
  }

  // Draws the frame onto a canvas of the scene's size as place_picture does.
  void place(RgbaImage& canvas, const std::shared_ptr<const CachedFrame>& frame, const VideoLayer& layer) {
    const TransformDesc& t = layer.transform;
    // The canvas size is not in the key, so all canvases passed to one memo must have the same
    // size. Opacity is left out because it affects only the blending, not the placement.
    auto key = std::make_tuple(frame.get(), t.scale, t.position.x, t.position.y);
    auto it = placements_.find(key);
    if (it == placements_.end()) {
      it = placements_.emplace(key, compute_placement(canvas.width, canvas.height, frame->image, t)).first;
    }
    blend_placement(canvas, frame->image, it->second, layer.opacity);
  }

 private:
  RenderState& state_;
  const SceneDescription& scene_;
  std::map<std::pair<std::string, std::uint64_t>, std::shared_ptr<const CachedFrame>> frames_;
  // Keyed by the frame's address: the memo keeps every frame it hands out alive for the call.
  std::map<std::tuple<const CachedFrame*, double, double, double>, Placement> placements_;
};

// Maps scene time to time in the source file: at time 5 with offset 3 and trim start 2, the source
// is read at 4.
double video_source_time(double time, double time_offset, double trim_start) { return time - time_offset + trim_start; }

void fill(RgbaImage& canvas, Rgba c) {
  for (std::size_t i = 0; i < canvas.pixels.size(); i += 4) {
    canvas.pixels[i] = c.r;
    canvas.pixels[i + 1] = c.g;
    canvas.pixels[i + 2] = c.b;
    canvas.pixels[i + 3] = c.a;
  }
}

// Draws one source pixel over dst with straight alpha; the source alpha is its own 0 to 255 value
// times the layer's opacity. With 200 at alpha 128 over an opaque 100, sa is about 0.502 and the
// result is 150.
void blend_pixel(std::uint8_t* dst, float r, float g, float b, float a255, float op) {
  float sa = a255 / 255.0f * op;
  // Nearly invisible pixels leave dst untouched, and the division by oa below never meets zero.
  if (sa < 0.001f) return;
  float da = dst[3] / 255.0f;
  float k = 1.0f - sa;
  float oa = k * da + sa;
  if (oa < 0.001f) return;
  const float src[3] = {r, g, b};
  for (int c = 0; c < 3; ++c) {
    // Dividing by the resulting alpha keeps the colour straight: on an empty canvas da is 0 and
    // the source colour is not darkened by its own transparency.
    float v = (dst[c] * da * k + src[c] * sa) / oa;
    dst[c] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
  }
  dst[3] = static_cast<std::uint8_t>(std::clamp(oa * 255.0f, 0.0f, 255.0f));
}

float clamp_opacity(double opacity) {
  // std::clamp would hand NaN through, so an opacity that is no number is made invisible here.
  if (std::isnan(opacity)) return 0.0f;
  return static_cast<float>(std::clamp(opacity, 0.0, 1.0));
}

std::uint32_t round_size(double v) { return saturate_u32(std::round(v)); }

// How many times smaller a blur background's enlarged picture is made for
// sigma: half size from sigma 8 on, where the result stays within a few
// levels of the full-size blur; full size below that or for tiny pictures.
std::uint32_t blur_reduction(float sigma, std::uint32_t big_w, std::uint32_t big_h) {
  // The smaller side counts: 2688x1512 at sigma 20 is halved, while 40x30 stays at full size
  // whatever the sigma.
  return sigma >= kMinReducedSigma && std::min(big_w, big_h) >= 32 ? 2 : 1;
}

// Writes the blurred background straight into the canvas, so it has to run before the layers are
// drawn. Only video layers feed it; images, text and rectangles do not appear in the blur.
void compose_blur_background(RgbaImage& canvas, FrameMemo& memo, const SceneDescription& scene, float sigma,
                             double time) {
  RgbaImage scratch;
  scratch.width = canvas.width;
  scratch.height = canvas.height;
  // Scratch starts fully transparent, so areas that no video covers stay transparent in the
  // enlarged picture.
  scratch.pixels.assign(canvas.pixels.size(), 0);
  for (const LayerDesc& layer : scene.layers) {
    const auto* video = std::get_if<VideoLayer>(&layer);
    if (video == nullptr || !layer_active(layer, time)) continue;
    auto frame = memo.fetch(*video, video_source_time(time, video->time_offset, video->trim_start));
    if (!frame) continue;  // left out of the background; the layer pass reports it
    memo.place(scratch, *frame, *video);
  }
  const auto [big_w, big_h] = blur_canvas_size(canvas.width, canvas.height);
  // The canvas is centred in the enlarged picture: for 1920x1080 inside 2688x1512 the offsets are
  // 384 and 216, and the window runs from 384 to 2304 and from 216 to 1296.
  const std::int64_t ox = (static_cast<std::int64_t>(big_w) - canvas.width) / 2;
  const std::int64_t oy = (static_cast<std::int64_t>(big_h) - canvas.height) / 2;
  // Window of the enlarged picture that covers the canvas, within its bounds.
  const std::int64_t cx0 = std::max<std::int64_t>(ox, 0), cy0 = std::max<std::int64_t>(oy, 0);
  const std::int64_t cx1 = std::min<std::int64_t>(ox + canvas.width, big_w);
  const std::int64_t cy1 = std::min<std::int64_t>(oy + canvas.height, big_h);
  if (cx1 <= cx0 || cy1 <= cy0) return;
  const std::size_t stride = static_cast<std::size_t>(canvas.width) * 4;
  // The first canvas pixel to write. While the enlarged picture is at least as large as the
  // canvas, both offsets are 0 and this is the canvas's top-left pixel.
  std::uint8_t* first =
      &canvas.pixels[static_cast<std::size_t>(cy0 - oy) * stride + static_cast<std::size_t>(cx0 - ox) * 4];
  // An infinite or NaN sigma counts as no blur; without this test infinity would pass the
  // threshold in blur_reduction.
  const bool blurs = std::isfinite(sigma) && sigma > 0;

  if (const std::uint32_t f = blurs ? blur_reduction(sigma, big_w, big_h) : 1; f > 1) {
    // A wide blur leaves no detail that a picture f times smaller cannot
    // hold: make the enlarged picture at 1/f of its size, blur it by sigma / f
    // and enlarge the canvas window back by f onto the canvas.
    const std::uint32_t small_w = big_w / f, small_h = big_h / f;
    const float small_sigma = sigma / static_cast<float>(f);
    // The kernel's reach and the enlargement's own beyond the window.
    const std::int64_t reach = blur_radius(small_sigma, small_w, small_h) + 2;
    // The window in reduced pixels, widened by the reach and cut at the picture's edges. The start
    // is divided rounding down and the end rounding up, so an odd edge still has its source pixel.
    const std::int64_t sx0 = std::clamp<std::int64_t>(cx0 / f - reach, 0, small_w);
    const std::int64_t sy0 = std::clamp<std::int64_t>(cy0 / f - reach, 0, small_h);
    const std::int64_t sx1 = std::clamp<std::int64_t>((cx1 + f - 1) / f + reach, 0, small_w);
    const std::int64_t sy1 = std::clamp<std::int64_t>((cy1 + f - 1) / f + reach, 0, small_h);
    if (sx1 <= sx0 || sy1 <= sy0) return;
    RgbaImage region =
        resize_window(scratch, small_w, small_h, static_cast<std::uint32_t>(sx0), static_cast<std::uint32_t>(sy0),
                      static_cast<std::uint32_t>(sx1 - sx0), static_cast<std::uint32_t>(sy1 - sy0));
    // The region holds all that is still needed, so the full-size scratch is freed before the blur
    // takes its own memory.
    scratch = {};
    RgbaImage blurred = gaussian_blur_window(region, small_sigma, PixelWindow{0, 0, region.width, region.height});
    // The offsets turn canvas-window coordinates into those of the enlarged region. With f 2 and a
    // reach of 32, sx0 is 192 - 32 = 160, so the window starts at 384 - 320 = 64.
    resize_window_into(blurred, blurred.width * f, blurred.height * f, static_cast<std::uint32_t>(cx0 - sx0 * f),
                       static_cast<std::uint32_t>(cy0 - sy0 * f), static_cast<std::uint32_t>(cx1 - cx0),
                       static_cast<std::uint32_t>(cy1 - cy0), first, stride);
    return;
  }

  // Only the enlarged picture's centre is shown; resize just that, plus the blur's reach.
  const std::int64_t r = blurs ? blur_radius(sigma, big_w, big_h) : 0;
  // Without a blur r is 0 and the region is just the window; otherwise the margin gives the kernel
  // real neighbours at the window's border.
  const std::int64_t x0 = std::clamp<std::int64_t>(ox - r, 0, big_w), y0 = std::clamp<std::int64_t>(oy - r, 0, big_h);
  const std::int64_t x1 = std::clamp<std::int64_t>(ox + canvas.width + r, 0, big_w);
  const std::int64_t y1 = std::clamp<std::int64_t>(oy + canvas.height + r, 0, big_h);
  if (x1 <= x0 || y1 <= y0) return;
  RgbaImage region =
      resize_window(scratch, big_w, big_h, static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
                    static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0));
  scratch = {};
  // The window is counted from the region's corner: with ox 384 and r 30 the region starts at 354
  // and the window at 30 inside it.
  PixelWindow window{static_cast<std::uint32_t>(cx0 - x0), static_cast<std::uint32_t>(cy0 - y0),
                     static_cast<std::uint32_t>(cx1 - cx0), static_cast<std::uint32_t>(cy1 - cy0)};
  // The blur's edge is the enlarged picture's edge, which the region keeps where it reaches it.
  gaussian_blur_into(region, sigma, window, first, stride);
}

}  // namespace

// One factor for both sides keeps the aspect ratio up to rounding, and leaves a margin of about a
// fifth of the canvas on each side.
std::pair<std::uint32_t, std::uint32_t> blur_canvas_size(std::uint32_t width, std::uint32_t height) {
  const float k = 1.4f;  // in single precision: 1920 x 1080 gives 2688 x 1512
  return {saturate_u32(static_cast<float>(width) * k), saturate_u32(static_cast<float>(height) * k)};
}

// Draws the picture unscaled with its corner at left, top, which may lie outside the canvas; only
// the overlap is visited.
void blend_over(RgbaImage& canvas, const RgbaImage& picture, std::int64_t left, std::int64_t top, double opacity) {
  const float op = clamp_opacity(opacity);
  const std::int64_t x0 = std::max<std::int64_t>(0, left), y0 = std::max<std::int64_t>(0, top);
  const std::int64_t x1 = std::min<std::int64_t>(canvas.width, left + picture.width);
  const std::int64_t y1 = std::min<std::int64_t>(canvas.height, top + picture.height);
  for (std::int64_t y = y0; y < y1; ++y) {
    // Rows and columns cut off at the top and left are skipped in the source: with left -520 the
    // first pixel read is column 520.
    const std::uint8_t* src = &picture.pixels[((y - top) * picture.width + (x0 - left)) * 4];
    std::uint8_t* dst = &canvas.pixels[(y * canvas.width + x0) * 4];
    for (std::int64_t x = x0; x < x1; ++x, src += 4, dst += 4) blend_pixel(dst, src[0], src[1], src[2], src[3], op);
  }
}

// The same placement as FrameMemo::place but computed anew on each call, for pictures that do not
// come from the memo.
void place_picture(RgbaImage& canvas, const RgbaImage& picture, const TransformDesc& transform, double opacity) {
  blend_placement(canvas, picture, compute_placement(canvas.width, canvas.height, picture, transform), opacity);
}

void draw_rect_layer(RgbaImage& canvas, const RectLayer& layer) {
  auto colour = parse_rect_color(layer.color);
  if (!colour || colour->a == 0) return;
  // Size and corner are rounded separately: x 10.5 and width 20.4 give columns 11 to 30. Unlike
  // the other layers, a rectangle is placed from the canvas's top-left corner, not its centre.
  const std::uint32_t w = round_size(layer.rect.width), h = round_size(layer.rect.height);
  if (w == 0 || h == 0) return;
  const std::int64_t left = saturate_i32(std::round(layer.rect.x));
  const std::int64_t top = saturate_i32(std::round(layer.rect.y));
  const float op = clamp_opacity(layer.opacity);
  const std::int64_t x0 = std::max<std::int64_t>(0, left), y0 = std::max<std::int64_t>(0, top);
  const std::int64_t x1 = std::min<std::int64_t>(canvas.width, left + w);
  const std::int64_t y1 = std::min<std::int64_t>(canvas.height, top + h);
  for (std::int64_t y = y0; y < y1; ++y) {
    std::uint8_t* dst = &canvas.pixels[(y * canvas.width + x0) * 4];
    for (std::int64_t x = x0; x < x1; ++x, dst += 4) blend_pixel(dst, colour->r, colour->g, colour->b, colour->a, op);
  }
}

bool layer_active(const LayerDesc& layer, double t) {
  return std::visit(
      [t](const auto& l) -> bool {
        using L = std::decay_t<decltype(l)>;
        if constexpr (std::is_same_v<L, VideoLayer> || std::is_same_v<L, ImageLayer>) {
          double s = video_source_time(t, l.time_offset, l.trim_start);
          // The trim start cancels out: with offset 3 and duration 4 the layer is active from
          // 2.999 up to, but not including, 7. The 0.001 keeps a layer whose start is missed by a
          // rounding error in the subtraction.
          return s >= l.trim_start - 0.001 && s < l.trim_start + l.duration;
        } else {
          // The end is excluded, so of two text or rectangle layers placed back to back only the
          // later one is active at the joint. No tolerance is needed, as the time is compared
          // directly.
          return t >= l.start_time && t < l.start_time + l.duration;
        }
      },
      layer);
}

// An error from any active layer ends the call without a picture; a partly drawn canvas is never
// returned.
Result<RgbaImage> compose_scene(RenderState& state, const SceneDescription& scene, double time) {
  TL_TRY(RgbaImage canvas,
         make_picture(scene.width, scene.height,
                      "Invalid canvas size: " + std::to_string(scene.width) + "x" + std::to_string(scene.height)));
  FrameMemo memo(state, scene);
  if (const auto* color = std::get_if<ColorBackground>(&scene.background)) {
    // The comparison is exact. For "transparent" the canvas stays as make_picture returned it, and
    // any other text goes to the hex reader, which always gives an opaque colour.
    if (color->color != "transparent") fill(canvas, parse_background_color(color->color));
  } else if (const auto* blur = std::get_if<BlurBackground>(&scene.background)) {
    compose_blur_background(canvas, memo, scene, blur->blur_intensity, time);
  }
  for (const LayerDesc& layer : scene.layers) {
    if (!layer_active(layer, time)) continue;
    if (const auto* video = std::get_if<VideoLayer>(&layer)) {
      // After a blur background this usually finds the frame already in the memo; a frame that
      // failed there is tried again, and now its error is returned.
      TL_TRY(auto frame, memo.fetch(*video, video_source_time(time, video->time_offset, video->trim_start)));
      memo.place(canvas, frame, *video);
    } else if (const auto* image = std::get_if<ImageLayer>(&layer)) {
      TL_TRY(auto picture, load_cached_image(*state.renderer, image->file_path));
      place_picture(canvas, picture->image, image->transform, image->opacity);
    } else if (const auto* text = std::get_if<TextLayer>(&layer)) {
      TL_TRY(RgbaImage picture, render_text_element(text->text, scene.height));
      const double W = scene.width, H = scene.height;
      // Text is centred like the other pictures but keeps its rendered size: 300 pixels wide on a
      // 1920 canvas with no offset starts at 810.
      const std::int64_t left = saturate_i32(W * 0.5 + text->transform.position.x - picture.width * 0.5);
      const std::int64_t top = saturate_i32(H * 0.5 + text->transform.position.y - picture.height * 0.5);
      blend_over(canvas, picture, left, top, text->opacity);
    } else if (const auto* rect = std::get_if<RectLayer>(&layer)) {
      draw_rect_layer(canvas, *rect);
    }
  }
  return canvas;
}

}  // namespace tessaline::renderer
