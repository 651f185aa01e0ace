/*
 * Finds font bytes for a family, weight and style and remembers them in one process-wide map.
 * find_font answers from the map or calls ask_system, which tries the requested family, then the
 * system's generic sans-serif family, and last the built-in font, so the result is never null. A
 * candidate must first be listed by fontconfig and then matched to a face of that same family,
 * which keeps fontconfig's substitutes from passing as the requested font.
 */
#include "renderer/font_cache.hpp"

#include <fontconfig/fontconfig.h>

#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

namespace tessaline::renderer {
namespace {

// unique_ptr does not call its deleter on null, so a failed fontconfig call needs no extra check
// before cleanup.
struct PatternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetFree {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct ObjectSetFree {
  void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct ConfigFree {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternFree>;

// The mutex guards the map only; the FontData objects are const and can be read without it.
struct FontCacheState {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const FontData>> fonts;
};

FontCacheState& font_cache() {
  static FontCacheState state;
  return state;
}

const FcChar8* fc_text(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

// True when fontconfig lists a face whose family is `family` itself; the
// substitutes its rules would offer do not count.
bool family_listed(FcConfig* config, const std::string& family) {
  PatternPtr pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, fc_text(family));
  std::unique_ptr<FcObjectSet, ObjectSetFree> objects(FcObjectSetBuild(FC_FAMILY, nullptr));
  std::unique_ptr<FcFontSet, FontSetFree> listed(FcFontList(config, pattern.get(), objects.get()));
  return listed && listed->nfont > 0;
}

// The concrete family fontconfig gives for the generic sans-serif name.
std::optional<std::string> generic_sans_family(FcConfig* config) {
  PatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
  // FcFontMatch expects both substitution steps to have been applied to the pattern, the
  // configuration's rules first and the defaults after them.
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(config, pattern.get(), &result));
  FcChar8* family = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch) return std::nullopt;
  // Copied because the text belongs to the match pattern, which is destroyed on return.
  return std::string(reinterpret_cast<const char*>(family));
}

// The best face of `family` for the weight and slant, only when it belongs to that family.
std::optional<FontData> best_face(FcConfig* config, const std::string& family, bool bold, bool italic) {
  PatternPtr pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, fc_text(family));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern.get(), FC_WIDTH, FC_WIDTH_NORMAL);
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(config, pattern.get(), &result));
  if (!match) return std::nullopt;
  bool same_family = false;
  FcChar8* name = nullptr;
  // A face can carry several family names, for example in different languages, so each one is
  // compared, ignoring case. FcFontMatch returns the nearest face even from another family, which
  // this test rejects.
  for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (FcStrCmpIgnoreCase(name, fc_text(family)) == 0) same_family = true;
  }
  FcChar8* file = nullptr;
  int index = 0;
  if (!same_family || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  // The result is not checked: without an index in the pattern, the value stays 0, the first face.
  FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
  std::ifstream in(reinterpret_cast<const char*>(file), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return FontData{bytes.str(), index};
}

std::shared_ptr<const FontData> ask_system(const std::string& family, bool bold, bool italic) {
  // A configuration of our own per lookup: fontconfig's default one is not
  // safe to use from several threads while it is being (re)loaded.
  std::unique_ptr<FcConfig, ConfigFree> config(FcInitLoadConfigAndFonts());
  if (config) {
    std::optional<std::string> sans = generic_sans_family(config.get());
    // The order is the preference: the generic family is tried only when the requested one is
    // unlisted or its face cannot be loaded.
    for (const std::optional<std::string>& candidate : {std::optional<std::string>(family), sans}) {
      if (!candidate || !family_listed(config.get(), *candidate)) continue;
      if (auto face = best_face(config.get(), *candidate, bold, italic)) {
        return std::make_shared<const FontData>(std::move(*face));
      }
    }
  }
  // Also reached when the configuration itself could not be loaded.
  return std::make_shared<const FontData>(FontData{std::string(fallback_font_bytes()), 0});
}

}  // namespace

std::shared_ptr<const FontData> find_font(const std::string& family, const std::string& weight,
                                          const std::string& style) {
  // The texts go into the key as given, while only the exact words "bold" and "italic" change the
  // lookup: "700" gets its own entry but asks for the regular weight.
  const std::string key = family + "-" + weight + "-" + style;
  FontCacheState& cache = font_cache();
  {
    std::lock_guard lock(cache.mutex);
    auto it = cache.fonts.find(key);
    if (it != cache.fonts.end()) return it->second;
  }
  // The lookup reads configuration and font files, so it runs without the lock and other threads
  // can still get cached fonts. Two threads missing the same key may both load it; the later store
  // replaces the earlier one, whose holders keep their copy through the shared pointer.
  auto font = ask_system(family, weight == "bold", style == "italic");
  std::lock_guard lock(cache.mutex);
  cache.fonts[key] = font;
  return font;
}

}  // namespace tessaline::renderer
