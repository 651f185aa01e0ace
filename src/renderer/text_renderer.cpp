/*
 * Draws one line of text into a new RGBA picture just large enough for it, using FreeType. The
 * style's font is looked up and parsed, the text is decoded to code points and measured, and the
 * picture is sized from that width plus padding. Background, outline and fill are then painted in
 * that order, each over the last. Measuring and drawing must advance the pen by the same rules, or
 * the text would not fit its picture. A LineFont lives for one call, while the FreeType library
 * behind it lives as long as the thread.
 */
#include "renderer/text_renderer.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "renderer/font_cache.hpp"

namespace tessaline::renderer {
namespace {

struct LibraryFree {
  void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FaceFree {
  void operator()(FT_Face f) const { FT_Done_Face(f); }
};
using LibraryPtr = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryFree>;
using FacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceFree>;

// FreeType libraries are not shared between threads; one per rendering thread.
FT_Library thread_library() {
  // Runs once per thread. A failed start leaves a null library that is not retried, and text drawn
  // on that thread then has no glyphs.
  thread_local LibraryPtr library = [] {
    FT_Library raw = nullptr;
    if (FT_Init_FreeType(&raw) != 0) raw = nullptr;
    return LibraryPtr(raw);
  }();
  return library.get();
}

// FreeType reads from the given bytes without copying them, so they must outlive the returned
// face.
FacePtr open_face(FT_Library library, std::string_view bytes, int index) {
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()),
                         index, &face) != 0) {
    return nullptr;
  }
  FacePtr owned(face);
  // Fonts with only fixed-size bitmaps are refused because any pixel size may be asked for. The
  // height must be positive because LineFont divides by it. The face is already owned here, so
  // leaving frees it.
  if (!FT_IS_SCALABLE(face) || face->ascender - face->descender <= 0) return nullptr;
  return owned;
}

// UTF-8 to code points; a malformed byte reads as U+FFFD.
std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits tell how many bytes follow: 0xC3 shifted right by 5 is 6, so one
    // follows. A stray continuation byte matches nothing and gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    // For a multi-byte character this tests that its last byte lies inside the text, so the loop
    // below can't read past the end.
    if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits, 0x1F, 0x0F or 0x07 for one, two or three
    // followers. For the bytes C3 A9 that is 3, then 3 * 64 + 0x29 = 0xE9.
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    out.push_back(ok ? cp : 0xFFFD);
    // After a malformed sequence only one byte is skipped, so a valid character starting right
    // behind it is still read.
    i += ok ? extra + 1 : 1;
  }
  return out;
}

struct GlyphBitmap {
  int left = 0;  // from the pen, in pixels
  int top = 0;   // above the baseline, in pixels
  int width = 0, rows = 0;
  // One byte per pixel from 0 to 255, with rows packed to exactly width bytes.
  std::vector<std::uint8_t> coverage;
};

// One parsed face at one pixel size, with glyphs rasterised once per call.
class LineFont {
 public:
  // Here px is the distance from ascender to descender, not the em size. With ascender 900,
  // descender -300, 1000 units per em and px 60, the scale is 0.05, the ascent 45 pixels and the
  // em size 50 pixels.
  LineFont(FacePtr face, double px) : face_(std::move(face)) {
    float ascender = face_->ascender, descender = face_->descender;
    scale_ = static_cast<float>(px) / (ascender - descender);
    ascent_px_ = ascender * scale_;
    line_height_ = ascender * scale_ - descender * scale_;
    double ppem = static_cast<double>(scale_) * face_->units_per_EM;
    // FreeType takes sizes in 64ths of a point, so 50 becomes 3200, and at 72 dpi a point is a
    // pixel. The lower clamp keeps a px of 0 from asking for size zero, which FreeType would take
    // as "same as the other side".
    FT_F26Dot6 size = static_cast<FT_F26Dot6>(std::clamp(std::round(ppem * 64.0), 1.0, 65535.0 * 64.0));
    FT_Set_Char_Size(face_.get(), 0, size, 72, 72);
  }

  float scale() const { return scale_; }
  float ascent_px() const { return ascent_px_; }
  float line_height() const { return line_height_; }
  FT_UInt glyph(char32_t c) const { return FT_Get_Char_Index(face_.get(), c); }

  // Uses unscaled font units times scale_, so advances stay fractional and are not rounded to
  // whole pixels.
  float advance(FT_UInt g) const {
    FT_Fixed adv = 0;
    if (FT_Get_Advance(face_.get(), g, FT_LOAD_NO_SCALE, &adv) != 0) return 0;
    return static_cast<float>(adv) * scale_;
  }

  float kerning(FT_UInt left, FT_UInt right) const {
    if (!FT_HAS_KERNING(face_.get())) return 0;
    FT_Vector delta{};
    if (FT_Get_Kerning(face_.get(), left, right, FT_KERNING_UNSCALED, &delta) != 0) return 0;
    return static_cast<float>(delta.x) * scale_;
  }

  // The returned reference stays valid while other glyphs are added, because a std::map doesn't
  // move its entries. A glyph that fails to load is stored as an empty bitmap, so it draws nothing
  // and is not tried again.
  const GlyphBitmap& bitmap(FT_UInt g) {
    auto it = bitmaps_.find(g);
    if (it != bitmaps_.end()) return it->second;
    GlyphBitmap b;
    if (FT_Load_Glyph(face_.get(), g, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      // The face has a single glyph slot that the next load overwrites, so the coverage is copied
      // out.
      const FT_Bitmap& bm = face_->glyph->bitmap;
      b.left = face_->glyph->bitmap_left;
      b.top = face_->glyph->bitmap_top;
      b.width = static_cast<int>(bm.width);
      b.rows = static_cast<int>(bm.rows);
      b.coverage.resize(static_cast<std::size_t>(b.width) * b.rows);
      for (int y = 0; y < b.rows; ++y) {
        // Rows in FreeType's buffer lie pitch bytes apart, which may be more than the width, hence
        // the copy row by row.
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        std::copy(row, row + b.width, b.coverage.begin() + static_cast<std::ptrdiff_t>(y) * b.width);
      }
    }
    return bitmaps_.emplace(g, std::move(b)).first->second;
  }

 private:
  FacePtr face_;
  float scale_ = 0;
  float ascent_px_ = 0;
  float line_height_ = 0;
  std::map<FT_UInt, GlyphBitmap> bitmaps_;
};

std::unique_ptr<LineFont> open_line_font(const FontData& font, double px) {
  FT_Library library = thread_library();
  if (library == nullptr) return nullptr;
  FacePtr face = open_face(library, font.bytes, font.face_index);
  // The built-in font always parses.
  if (!face) face = open_face(library, fallback_font_bytes(), 0);
  if (!face) return nullptr;
  return std::make_unique<LineFont>(std::move(face), px);
}

float measure(LineFont& font, const std::vector<char32_t>& text) {
  float width = 0;
  FT_UInt previous = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    FT_UInt g = font.glyph(text[i]);
    // Kerning needs a pair, so the first glyph is skipped. draw_text_line moves its pen by the
    // same sums.
    if (i > 0) width += font.kerning(previous, g);
    width += font.advance(g);
    previous = g;
  }
  return width;
}

void set_pixel(RgbaImage& image, std::int64_t x, std::int64_t y, float c, Rgba colour) {
  // Pixels outside the picture are dropped, so callers may draw partly or wholly off its edges.
  // The 64-bit coordinates keep the callers' sums from wrapping back into range.
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4];
  const float channels[4] = {float(colour.r), float(colour.g), float(colour.b), float(colour.a)};
  for (int k = 0; k < 4; ++k) {
    // Coverage is the weight for all four channels, alpha included: 1 replaces the pixel and 0
    // would leave it unchanged.
    float v = c * channels[k] + (1.0f - c) * p[k];
    p[k] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
  }
}

void draw_text_line(RgbaImage& image, Rgba colour, std::int32_t x, std::int32_t y, LineFont& font,
                    const std::vector<char32_t>& text) {
  float pen = static_cast<float>(x);
  const float baseline = static_cast<float>(y) + font.ascent_px();
  FT_UInt previous = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    FT_UInt g = font.glyph(text[i]);
    if (i > 0) pen += font.kerning(previous, g);
    const GlyphBitmap& b = font.bitmap(g);
    // Only the drawing position is rounded. The pen itself stays fractional, so rounding errors
    // don't add up along the line.
    std::int64_t ox = static_cast<std::int64_t>(std::round(pen)) + b.left;
    std::int64_t oy = static_cast<std::int64_t>(std::round(baseline)) - b.top;
    for (int row = 0; row < b.rows; ++row) {
      for (int col = 0; col < b.width; ++col) {
        std::uint8_t cov = b.coverage[static_cast<std::size_t>(row) * b.width + col];
        if (cov == 0) continue;
        set_pixel(image, ox + col, oy + row, cov / 255.0f, colour);
      }
    }
    pen += font.advance(g);
    previous = g;
  }
}

std::int32_t round_offset(double v) {
  if (std::isnan(v)) return 0;
  return saturate_i32(std::round(v));
}

}  // namespace

Result<RgbaImage> render_text_element(const TextStyle& text, std::uint32_t canvas_height) {
  // Sizes are relative to a canvas 90 units high. At 1080 rows k is 12, so font size 5 gives 60
  // pixels and stroke width 0.3 gives 3.6, rounded up to 4.
  const double k = static_cast<double>(canvas_height) / 90.0;
  const double px = text.font_size * k;
  std::int32_t stroke = 0;
  if (text.stroke_width && *text.stroke_width > 0) stroke = saturate_i32(std::ceil(k * *text.stroke_width));
  // The stroke widens the margin on each side so that the outline stays inside the picture.
  const std::int64_t pad_x = 8 + static_cast<std::int64_t>(stroke);
  const std::int64_t pad_y = 4 + static_cast<std::int64_t>(stroke);

  // Declared before font so that it is destroyed after it, as the face may still point into the
  // font data.
  auto data = find_font(text.font_family, text.font_weight, text.font_style);
  // A size that is zero, negative or not finite becomes 0, which leaves a picture of little more
  // than padding.
  std::unique_ptr<LineFont> font = open_line_font(*data, std::isfinite(px) && px > 0 ? px : 0.0);
  const std::vector<char32_t> content = code_points(text.content);
  float text_width = font ? measure(*font, content) : 0.0f;
  float line_height = font ? font->line_height() : 0.0f;

  // A text width of 100 with stroke 4 gives 100 + 24 + 2 = 126. The 2 is added in 64 bits, so a
  // width already at the 32-bit maximum goes past it and is refused below instead of wrapping to a
  // tiny number.
  std::uint64_t width = static_cast<std::uint64_t>(saturate_u32(std::ceil(text_width + 2.0 * pad_x))) + 2;
  std::uint64_t height = static_cast<std::uint64_t>(saturate_u32(std::ceil(line_height + 2.0 * pad_y))) + 2;
  // The two 32-bit tests must come first, because rgba_byte_count takes 32-bit sides and would cut
  // off larger ones.
  if (width > UINT32_MAX || height > UINT32_MAX || rgba_byte_count(width, height) > kMaxPictureBytes) {
    return fail("Text picture too large: " + std::to_string(width) + "x" + std::to_string(height));
  }
  TL_TRY(RgbaImage image,
         make_picture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), "Text picture too large"));

  if (!text.background_color.empty() && text.background_color != "transparent") {
    Rgba bg = parse_text_color(text.background_color);
    // The background is written, not blended, so its alpha is kept as parsed.
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
      image.pixels[i] = bg.r;
      image.pixels[i + 1] = bg.g;
      image.pixels[i + 2] = bg.b;
      image.pixels[i + 3] = bg.a;
    }
  }
  // Without a font the caller still gets the padded background and not an error.
  if (!font) return image;
  const auto px_x = static_cast<std::int32_t>(pad_x),
             px_y = static_cast<std::int32_t>(std::min<std::int64_t>(pad_y, INT32_MAX));
  if (stroke > 0 && text.stroke_color) {
    Rgba colour = parse_text_color(*text.stroke_color);
    // One ring for each started 8 pixels of stroke, at most 6, so that a wide outline has no gaps.
    // A stroke of 20 gives 27 / 8 = 3 rings with radii of about 6.7, 13.3 and 20; the last one
    // lies at the full stroke.
    int rings = std::clamp((stroke + 7) / 8, 1, 6);
    for (int i = 1; i <= rings; ++i) {
      double r = static_cast<double>(i) * stroke / rings;
      // The whole line is stamped in 16 directions, 22.5 degrees apart. With 6 rings that is 96
      // passes, which is why LineFont keeps its glyph bitmaps.
      for (int m = 0; m < 16; ++m) {
        double a = m * 2.0 * std::numbers::pi / 16.0;
        std::int32_t dx = round_offset(std::cos(a) * r), dy = round_offset(std::sin(a) * r);
        // The sum is made in doubles and then saturated, since adding two 32-bit offsets could
        // overflow.
        draw_text_line(image, colour, saturate_i32(double(px_x) + dx), saturate_i32(double(px_y) + dy), *font, content);
      }
    }
  }
  // The fill goes last so that it covers the part of the outline that falls inside the letters.
  draw_text_line(image, parse_text_color(text.color), px_x, px_y, *font, content);
  return image;
}

}  // namespace tessaline::renderer
