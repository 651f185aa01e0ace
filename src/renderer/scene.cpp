/*
 * Turns the JSON of a scene into the structs of scene.hpp, rejecting the whole scene at the first
 * value that is missing or of the wrong type. Reading runs top down: the scene's reader asks for
 * its background and layers, whose own JsonRead specialisations ask for transforms, positions and
 * rectangles. Backgrounds and layers are told apart by a tag, which is checked before the matching
 * variant is opened. Because a record may also be an array, the order of the reads is part of the
 * format and must follow the declared order.
 */
#include "renderer/scene.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tessaline {
namespace {

using namespace renderer;

// Single precision: the blur's standard deviation.
struct F32 {
  // A type of its own lets a float have its own JsonRead, and so its own error text, without
  // touching how doubles are read.
  float value = 0;
};

}  // namespace

// This stands between the two unnamed namespaces because a specialisation must be declared in the
// template's namespace and before the first required<F32> below.
template <>
struct JsonRead<F32> {
  static Result<F32> read(const Json& v) {
    if (!v.is_number()) return fail(invalid_type(v, "f32"));
    // The number is read as a double and then narrowed, so digits beyond float precision are lost.
    return F32{static_cast<float>(v.get<double>())};
  }
};

namespace {

// Records come as objects, where a key may have its camelCase spelling, or
// as arrays of their values in declaration order, where trailing optional
// values may be left off.
constexpr RecordReader::Form kSceneForm{.optional_tail = true};

// The count is the number of fields the caller goes on to read, optional ones included: RectDesc
// passes 4 for x, y, width and height. Adding a field means changing both.
Result<RecordReader> open_struct(const Json& v, std::string_view name, std::size_t count) {
  return RecordReader::open(v, name, count, kSceneForm);
}

// An internally tagged record: the tag's text, checked against `tags`. In
// the array form the tag is the first value.
Result<std::string> read_tag(const Json& v, std::string_view enum_name, std::initializer_list<const char*> tags) {
  // Stays null for an object without "type" and for an empty array, so both end in the same
  // missing-field error.
  const Json* tag_value = nullptr;
  if (v.is_object()) {
    auto it = v.find("type");
    if (it != v.end()) tag_value = &*it;
  } else if (v.is_array()) {
    if (!v.empty()) tag_value = &v[0];
  } else {
    return fail(invalid_type(v, "internally tagged enum " + std::string(enum_name)));
  }
  if (tag_value == nullptr) return fail("missing field `type`");
  if (!tag_value->is_string()) return fail(invalid_type(*tag_value, "variant identifier"));
  std::string tag = tag_value->get<std::string>();
  // The list of accepted tags is built while searching, so it is complete only when nothing
  // matched. A layer tagged "audio" gives: unknown variant `audio`, expected one of `video`,
  // `image`, `text`, `rect`.
  std::string expected;
  for (const char* t : tags) {
    if (tag == t) return tag;
    if (!expected.empty()) expected += ", ";
    expected += std::string("`") + t + "`";
  }
  return fail("unknown variant `" + tag + "`, expected one of " + expected);
}

// The fields of a tagged record's variant: the object's other members, or the array's values after the tag.
Result<RecordReader> open_variant(const Json& v, std::string_view enum_name, std::string_view variant,
                                  std::size_t count) {
  // Here the count leaves the tag out: a video layer has 9 fields, and its array form holds the
  // tag and then up to 9 values.
  return RecordReader::open_variant(v, enum_name, variant, count, kSceneForm);
}

// The timing, placement and file keys that video and image layers share.
template <class Layer>
Result<void> read_placed_file(RecordReader& f, Layer& l) {
  // Works on both layer types because they use the same member names. The order of these seven
  // reads fixes the array positions for both, so a change here alters two formats.
  TL_TRY(l.file_path, f.required<std::string>("file_path", "filePath"));
  TL_TRY(l.duration, f.required<double>("duration"));
  TL_TRY(l.time_offset, f.required<double>("time_offset", "timeOffset"));
  TL_TRY(l.trim_start, f.required<double>("trim_start", "trimStart"));
  TL_TRY(l.trim_end, f.required<double>("trim_end", "trimEnd"));
  TL_TRY(l.transform, f.required<TransformDesc>("transform"));
  TL_TRY(l.opacity, f.required<double>("opacity"));
  return {};
}

Result<VideoLayer> read_video(RecordReader& f) {
  VideoLayer l;
  // Must come before the shared fields, as media_id is the first value after the tag in the array
  // form.
  TL_TRY(l.media_id, f.required<std::string>("media_id", "mediaId"));
  TL_CHECK(read_placed_file(f, l));
  // Read last, which makes it a trailing optional value that an array may leave off. Missing means
  // false.
  TL_TRY(auto cli, f.optional<bool>("force_cli_decode", "forceCliDecode"));
  l.force_cli_decode = cli.value_or(false);
  return l;
}

Result<ImageLayer> read_image(RecordReader& f) {
  ImageLayer l;
  TL_CHECK(read_placed_file(f, l));
  return l;
}

Result<TextLayer> read_text(RecordReader& f) {
  TextLayer l;
  TL_TRY(l.text.content, f.required<std::string>("content"));
  TL_TRY(l.text.font_size, f.required<double>("font_size", "fontSize"));
  TL_TRY(l.text.font_family, f.required<std::string>("font_family", "fontFamily"));
  TL_TRY(l.text.color, f.required<std::string>("color"));
  TL_TRY(l.text.background_color, f.required<std::string>("background_color", "backgroundColor"));
  // Alignment is stored on the layer and not in its TextStyle, which holds only what the text
  // renderer uses.
  TL_TRY(l.text_align, f.required<std::string>("text_align", "textAlign"));
  TL_TRY(l.text.font_weight, f.required<std::string>("font_weight", "fontWeight"));
  TL_TRY(l.text.font_style, f.required<std::string>("font_style", "fontStyle"));
  // The two stroke values stay optional in the struct, so the renderer can tell "not given" from a
  // given value. They sit in the middle of the record, before start_time.
  TL_TRY(l.text.stroke_color, f.optional<std::string>("stroke_color", "strokeColor"));
  TL_TRY(l.text.stroke_width, f.optional<double>("stroke_width", "strokeWidth"));
  TL_TRY(l.start_time, f.required<double>("start_time", "startTime"));
  TL_TRY(l.duration, f.required<double>("duration"));
  TL_TRY(l.transform, f.required<TransformDesc>("transform"));
  TL_TRY(l.opacity, f.required<double>("opacity"));
  return l;
}

Result<RectLayer> read_rect(RecordReader& f) {
  RectLayer l;
  TL_TRY(l.rect, f.required<RectDesc>("rect"));
  TL_TRY(l.color, f.required<std::string>("color"));
  // A missing radius becomes 0.
  TL_TRY(auto radius, f.optional<double>("radius"));
  l.radius = radius.value_or(0.0);
  TL_TRY(l.start_time, f.required<double>("start_time", "startTime"));
  TL_TRY(l.duration, f.required<double>("duration"));
  TL_TRY(l.opacity, f.required<double>("opacity"));
  return l;
}

}  // namespace

Result<PositionDesc> JsonRead<PositionDesc>::read(const Json& v) {
  TL_TRY(RecordReader f, open_struct(v, "PositionDesc", 2));
  PositionDesc p;
  TL_TRY(p.x, f.required<double>("x"));
  TL_TRY(p.y, f.required<double>("y"));
  return p;
}

// Asking for a PositionDesc runs that type's own reader, so an error inside the position also ends
// this read.
Result<TransformDesc> JsonRead<TransformDesc>::read(const Json& v) {
  TL_TRY(RecordReader f, open_struct(v, "TransformDesc", 3));
  TransformDesc t;
  TL_TRY(t.scale, f.required<double>("scale"));
  TL_TRY(t.position, f.required<PositionDesc>("position"));
  TL_TRY(t.rotate, f.required<double>("rotate"));
  return t;
}

Result<RectDesc> JsonRead<RectDesc>::read(const Json& v) {
  TL_TRY(RecordReader f, open_struct(v, "RectDesc", 4));
  RectDesc r;
  TL_TRY(r.x, f.required<double>("x"));
  TL_TRY(r.y, f.required<double>("y"));
  TL_TRY(r.width, f.required<double>("width"));
  TL_TRY(r.height, f.required<double>("height"));
  return r;
}

Result<BackgroundDesc> JsonRead<BackgroundDesc>::read(const Json& v) {
  TL_TRY(std::string tag, read_tag(v, "BackgroundDesc", {"color", "blur", "transparent"}));
  if (tag == "color") {
    // Tags are lower case in the data, while the capitalised variant name is handed on to the
    // record reader.
    TL_TRY(RecordReader f, open_variant(v, "BackgroundDesc", "Color", 1));
    TL_TRY(auto color, f.required<std::string>("color"));
    return BackgroundDesc{ColorBackground{std::move(color)}};
  }
  if (tag == "blur") {
    TL_TRY(RecordReader f, open_variant(v, "BackgroundDesc", "Blur", 1));
    // Goes through F32 so that a value that is not a number is reported as a bad f32; the plain
    // float is then unwrapped.
    TL_TRY(F32 sigma, f.required<F32>("blur_intensity", "blurIntensity"));
    return BackgroundDesc{BlurBackground{sigma.value}};
  }
  return BackgroundDesc{TransparentBackground{}};  // any other members or values are ignored
}

Result<LayerDesc> JsonRead<LayerDesc>::read(const Json& v) {
  TL_TRY(std::string tag, read_tag(v, "LayerDesc", {"video", "image", "text", "rect"}));
  if (tag == "video") {
    TL_TRY(RecordReader f, open_variant(v, "LayerDesc", "Video", 9));
    TL_TRY(auto layer, read_video(f));
    return LayerDesc{std::move(layer)};
  }
  if (tag == "image") {
    TL_TRY(RecordReader f, open_variant(v, "LayerDesc", "Image", 7));
    TL_TRY(auto layer, read_image(f));
    return LayerDesc{std::move(layer)};
  }
  if (tag == "text") {
    TL_TRY(RecordReader f, open_variant(v, "LayerDesc", "Text", 14));
    TL_TRY(auto layer, read_text(f));
    return LayerDesc{std::move(layer)};
  }
  // read_tag lets only the four listed tags through, so what is left here is "rect". A tag added
  // to that list without its own branch above would be read as a rectangle.
  TL_TRY(RecordReader f, open_variant(v, "LayerDesc", "Rect", 6));
  TL_TRY(auto layer, read_rect(f));
  return LayerDesc{std::move(layer)};
}

Result<SceneDescription> JsonRead<SceneDescription>::read(const Json& v) {
  TL_TRY(RecordReader f, open_struct(v, "SceneDescription", 6));
  SceneDescription s;
  TL_TRY(s.width, f.required<std::uint32_t>("width"));
  TL_TRY(s.height, f.required<std::uint32_t>("height"));
  TL_TRY(s.fps, f.required<double>("fps"));
  TL_TRY(s.duration, f.required<double>("duration"));
  TL_TRY(s.background, f.required<BackgroundDesc>("background"));
  // Each element goes through the LayerDesc reader, so one bad layer fails the whole scene.
  TL_TRY(s.layers, f.required<std::vector<LayerDesc>>("layers"));
  return s;
}

}  // namespace tessaline
