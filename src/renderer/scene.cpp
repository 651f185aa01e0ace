#include "renderer/scene.hpp"

#include <string_view>

namespace tessaline {
namespace {

using namespace renderer;

// Single precision: the blur's standard deviation.
struct F32 {
  float value = 0;
};

}  // namespace

template <>
struct JsonRead<F32> {
  static Result<F32> read(const Json& v) {
    if (!v.is_number()) return fail(invalid_type(v, "f32"));
    return F32{static_cast<float>(v.get<double>())};
  }
};

namespace {

// The members of one record: each key may have a camelCase alias; both
// spellings at once are refused, as is a required key given in neither.
class Fields {
 public:
  explicit Fields(const Json& object) : object_(object) {}

  template <class T>
  Result<T> required(std::string_view key, std::string_view alias = {}) {
    TL_TRY(const Json* v, find(key, alias));
    if (v == nullptr) return fail("missing field `" + std::string(key) + "`");
    return read_json<T>(*v);
  }

  template <class T>
  Result<std::optional<T>> optional(std::string_view key, std::string_view alias = {}) {
    TL_TRY(const Json* v, find(key, alias));
    if (v == nullptr || v->is_null()) return std::optional<T>{};
    TL_TRY(T value, read_json<T>(*v));
    return std::optional<T>{std::move(value)};
  }

 private:
  Result<const Json*> find(std::string_view key, std::string_view alias) const {
    auto a = object_.find(key);
    auto b = alias.empty() ? object_.end() : object_.find(alias);
    if (a != object_.end() && b != object_.end()) return fail("duplicate field `" + std::string(key) + "`");
    if (a != object_.end()) return &*a;
    if (b != object_.end()) return &*b;
    return static_cast<const Json*>(nullptr);
  }
  const Json& object_;
};

Result<Fields> open_struct(const Json& v, std::string_view name) {
  if (!v.is_object()) return fail(invalid_type(v, "struct " + std::string(name)));
  return Fields(v);
}

// An internally tagged record: the tag's text, checked against `tags`.
Result<std::string> read_tag(const Json& v, std::string_view enum_name, std::initializer_list<const char*> tags) {
  if (!v.is_object()) return fail(invalid_type(v, "internally tagged enum " + std::string(enum_name)));
  auto it = v.find("type");
  if (it == v.end()) return fail("missing field `type`");
  if (!it->is_string()) return fail(invalid_type(*it, "variant identifier"));
  std::string tag = it->get<std::string>();
  std::string expected;
  for (const char* t : tags) {
    if (tag == t) return tag;
    if (!expected.empty()) expected += ", ";
    expected += std::string("`") + t + "`";
  }
  return fail("unknown variant `" + tag + "`, expected one of " + expected);
}

// The timing, placement and file keys that video and image layers share.
template <class Layer>
Result<void> read_placed_file(Fields& f, Layer& l) {
  TL_TRY(l.file_path, f.required<std::string>("file_path", "filePath"));
  TL_TRY(l.duration, f.required<double>("duration"));
  TL_TRY(l.time_offset, f.required<double>("time_offset", "timeOffset"));
  TL_TRY(l.trim_start, f.required<double>("trim_start", "trimStart"));
  TL_TRY(l.trim_end, f.required<double>("trim_end", "trimEnd"));
  TL_TRY(l.transform, f.required<TransformDesc>("transform"));
  TL_TRY(l.opacity, f.required<double>("opacity"));
  return {};
}

Result<VideoLayer> read_video(Fields f) {
  VideoLayer l;
  TL_TRY(l.media_id, f.required<std::string>("media_id", "mediaId"));
  TL_CHECK(read_placed_file(f, l));
  TL_TRY(auto cli, f.optional<bool>("force_cli_decode", "forceCliDecode"));
  l.force_cli_decode = cli.value_or(false);
  return l;
}

Result<ImageLayer> read_image(Fields f) {
  ImageLayer l;
  TL_CHECK(read_placed_file(f, l));
  return l;
}

Result<TextLayer> read_text(Fields f) {
  TextLayer l;
  TL_TRY(l.text.content, f.required<std::string>("content"));
  TL_TRY(l.text.font_size, f.required<double>("font_size", "fontSize"));
  TL_TRY(l.text.font_family, f.required<std::string>("font_family", "fontFamily"));
  TL_TRY(l.text.color, f.required<std::string>("color"));
  TL_TRY(l.text.background_color, f.required<std::string>("background_color", "backgroundColor"));
  TL_TRY(l.text_align, f.required<std::string>("text_align", "textAlign"));
  TL_TRY(l.text.font_weight, f.required<std::string>("font_weight", "fontWeight"));
  TL_TRY(l.text.font_style, f.required<std::string>("font_style", "fontStyle"));
  TL_TRY(l.text.stroke_color, f.optional<std::string>("stroke_color", "strokeColor"));
  TL_TRY(l.text.stroke_width, f.optional<double>("stroke_width", "strokeWidth"));
  TL_TRY(l.start_time, f.required<double>("start_time", "startTime"));
  TL_TRY(l.duration, f.required<double>("duration"));
  TL_TRY(l.transform, f.required<TransformDesc>("transform"));
  TL_TRY(l.opacity, f.required<double>("opacity"));
  return l;
}

Result<RectLayer> read_rect(Fields f) {
  RectLayer l;
  TL_TRY(l.rect, f.required<RectDesc>("rect"));
  TL_TRY(l.color, f.required<std::string>("color"));
  TL_TRY(auto radius, f.optional<double>("radius"));
  l.radius = radius.value_or(0.0);
  TL_TRY(l.start_time, f.required<double>("start_time", "startTime"));
  TL_TRY(l.duration, f.required<double>("duration"));
  TL_TRY(l.opacity, f.required<double>("opacity"));
  return l;
}

}  // namespace

Result<PositionDesc> JsonRead<PositionDesc>::read(const Json& v) {
  TL_TRY(Fields f, open_struct(v, "PositionDesc"));
  PositionDesc p;
  TL_TRY(p.x, f.required<double>("x"));
  TL_TRY(p.y, f.required<double>("y"));
  return p;
}

Result<TransformDesc> JsonRead<TransformDesc>::read(const Json& v) {
  TL_TRY(Fields f, open_struct(v, "TransformDesc"));
  TransformDesc t;
  TL_TRY(t.scale, f.required<double>("scale"));
  TL_TRY(t.position, f.required<PositionDesc>("position"));
  TL_TRY(t.rotate, f.required<double>("rotate"));
  return t;
}

Result<RectDesc> JsonRead<RectDesc>::read(const Json& v) {
  TL_TRY(Fields f, open_struct(v, "RectDesc"));
  RectDesc r;
  TL_TRY(r.x, f.required<double>("x"));
  TL_TRY(r.y, f.required<double>("y"));
  TL_TRY(r.width, f.required<double>("width"));
  TL_TRY(r.height, f.required<double>("height"));
  return r;
}

Result<BackgroundDesc> JsonRead<BackgroundDesc>::read(const Json& v) {
  TL_TRY(std::string tag, read_tag(v, "BackgroundDesc", {"color", "blur", "transparent"}));
  Fields f(v);
  if (tag == "color") {
    TL_TRY(auto color, f.required<std::string>("color"));
    return BackgroundDesc{ColorBackground{std::move(color)}};
  }
  if (tag == "blur") {
    TL_TRY(F32 sigma, f.required<F32>("blur_intensity", "blurIntensity"));
    return BackgroundDesc{BlurBackground{sigma.value}};
  }
  return BackgroundDesc{TransparentBackground{}};
}

Result<LayerDesc> JsonRead<LayerDesc>::read(const Json& v) {
  TL_TRY(std::string tag, read_tag(v, "LayerDesc", {"video", "image", "text", "rect"}));
  Fields f(v);
  if (tag == "video") {
    TL_TRY(auto layer, read_video(f));
    return LayerDesc{std::move(layer)};
  }
  if (tag == "image") {
    TL_TRY(auto layer, read_image(f));
    return LayerDesc{std::move(layer)};
  }
  if (tag == "text") {
    TL_TRY(auto layer, read_text(f));
    return LayerDesc{std::move(layer)};
  }
  TL_TRY(auto layer, read_rect(f));
  return LayerDesc{std::move(layer)};
}

Result<SceneDescription> JsonRead<SceneDescription>::read(const Json& v) {
  TL_TRY(Fields f, open_struct(v, "SceneDescription"));
  SceneDescription s;
  TL_TRY(s.width, f.required<std::uint32_t>("width"));
  TL_TRY(s.height, f.required<std::uint32_t>("height"));
  TL_TRY(s.fps, f.required<double>("fps"));
  TL_TRY(s.duration, f.required<double>("duration"));
  TL_TRY(s.background, f.required<BackgroundDesc>("background"));
  TL_TRY(s.layers, f.required<std::vector<LayerDesc>>("layers"));
  return s;
}

}  // namespace tessaline
