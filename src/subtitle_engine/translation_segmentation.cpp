#include "subtitle_engine/translation_segmentation.hpp"

#include <array>
#include <utility>

#include "lib/json_write.hpp"
#include "subtitle_engine/boundary_candidates.hpp"
#include "subtitle_engine/lexical_units.hpp"
#include "subtitle_engine/normalization.hpp"
#include "subtitle_engine/segmentation.hpp"
#include "subtitle_engine/unicode_text.hpp"

namespace tessaline::engine {

namespace {

// The text is walked, never decoded into a list: a list of characters is
// many times a long text's size.
bool has_no_space_char(std::string_view text) {
  bool found = false;
  for_each_char(text, [&](const DecodedChar& c) { return !(found = is_no_space_char(c.value)); });
  return found;
}

bool word_mode(std::string_view text, const std::optional<std::string>& language) {
  if (has_no_space_char(text)) return true;
  if (!language || language->size() < 2) return false;
  static constexpr std::array<std::string_view, 8> kPrefixes = {"th", "zh", "cmn", "ja", "lo", "km", "my", "bur"};
  for (auto prefix : kPrefixes) {
    if (std::string_view(*language).starts_with(prefix)) return true;
  }
  return false;
}

bool all_white_space(std::string_view text) {
  bool all = true;
  for_each_char(text, [&](const DecodedChar& c) { return all = is_white_space(c.value); });
  return all;
}

// The pieces of a text, visited in order without a list of them: a list of
// views is three times the size of the text it cuts. In word mode only the
// boundaries are kept; the word iterator cannot be walked lazily because
// later stages use it too.
class TextPieces {
 public:
  TextPieces(std::string_view text, bool words) : text_(text), words_(words) {
    if (words) bounds_ = word_boundaries(text);
  }

  template <class Visit>
  void for_each(Visit&& visit) const {
    if (words_) {
      for (std::size_t i = 0; i + 1 < bounds_.size(); ++i) {
        auto piece = text_.substr(bounds_[i], bounds_[i + 1] - bounds_[i]);
        if (!piece.empty() && !all_white_space(piece)) visit(piece);
      }
      return;
    }
    std::size_t piece_start = 0;
    for_each_char(text_, [&](const DecodedChar& c) {
      if (is_white_space(c.value)) {
        if (c.offset > piece_start) visit(text_.substr(piece_start, c.offset - piece_start));
        piece_start = c.offset + c.length;
      }
      return true;
    });
    if (piece_start < text_.size()) visit(text_.substr(piece_start));
  }

 private:
  std::string_view text_;
  bool words_;
  std::vector<std::size_t> bounds_;
};

bool all_punctuation(std::string_view text) {
  bool all = true;
  for_each_char(text, [&](const DecodedChar& c) { return all = is_translation_punctuation(c.value); });
  return all;
}

// The joining space goes in unless either side is a no-space character.
void space_between(std::string& out, std::string_view next) {
  if (!out.empty() && !next.empty() && needs_joining_space(out, next, false)) {
    out.push_back(' ');
  }
}

}  // namespace

bool is_translation_punctuation(char32_t c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E) ||
         c == 0xB7 || c == 0x2014 || c == 0x2026 || c == 0x3001 || c == 0x3002 || (c >= 0x3008 && c <= 0x3011) ||
         (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) ||
         (c >= 0xFF5B && c <= 0xFF65);
}

namespace {

struct SyntheticToken {
  std::string_view text;
  bool is_punctuation = false;
  double start = 0.0;
  double end = 0.0;
};

// The synthetic tokens of a text in order, each handed over with the start
// of the one after it (none for the last), without a list of them; first
// `expect` hears how many pieces there are (at most one token each).
template <class Expect, class Emit>
void for_each_translation_token(std::string_view text, const std::optional<std::string>& language, Expect&& expect,
                                Emit&& emit) {
  const TextPieces pieces(text, word_mode(text, language));
  auto chars_of = [](std::string_view piece) {
    std::size_t chars = 0;
    for_each_char(piece, [&](const DecodedChar&) { return ++chars != 0; });
    return chars;
  };
  std::size_t piece_count = 0, total_chars = 0;
  pieces.for_each([&](std::string_view piece) {
    ++piece_count;
    total_chars += chars_of(piece);
  });
  expect(piece_count);
  if (total_chars == 0) return;
  const double H = static_cast<double>(total_chars);
  double m = 0.0;
  std::optional<SyntheticToken> previous;
  pieces.for_each([&](std::string_view piece) {
    const double u = (static_cast<double>(chars_of(piece)) / H) * (0.01 * H) + m;
    const std::string_view trimmed = trim_white_space(piece);
    if (!trimmed.empty()) {
      if (previous) emit(*previous, std::optional<double>(m));
      previous = SyntheticToken{trimmed, all_punctuation(trimmed), m, u};
    }
    m = u;
  });
  if (previous) emit(*previous, std::optional<double>());
}

}  // namespace

std::vector<TimedTokenInput> tokenize_translation_text(std::string_view text,
                                                       const std::optional<std::string>& language) {
  std::vector<TimedTokenInput> tokens;
  auto expect = [&](std::size_t pieces) { tokens.reserve(pieces); };
  for_each_translation_token(text, language, expect, [&](const SyntheticToken& synthetic, std::optional<double>) {
    TimedTokenInput token;
    token.token = std::string(synthetic.text);
    token.type = synthetic.is_punctuation ? "punctuation" : "word";
    token.start = synthetic.start;
    token.end = synthetic.end;
    tokens.push_back(std::move(token));
  });
  return tokens;
}

namespace {

// Token by token into the attacher: on a long text the token lists would be
// many times the text's size.
template <class Expect>
void attach_translation_tokens(std::string_view text, const SegmentationConfig& config, UnitAttacher& attacher,
                               Expect&& expect) {
  std::vector<NormalizedToken> normalized;
  for_each_translation_token(text, config.source_language, expect,
                             [&](const SyntheticToken& token, std::optional<double> next_start) {
                               normalized.clear();
                               normalize_word_token(token.text, token.is_punctuation, token.start, token.end,
                                                    std::nullopt, next_start, config, normalized);
                               for (const auto& piece : normalized) attacher.add(piece);
                             });
}

}  // namespace

std::vector<LexicalUnit> translation_units(std::string_view text, const SegmentationConfig& config) {
  UnitAttacher attacher;
  attach_translation_tokens(text, config, attacher, [&](std::size_t pieces) { attacher.reserve(pieces); });
  return finish_lexical_units(std::move(attacher).finish(), config);
}

TextsAndBreaks translation_texts_and_breaks(std::string_view text, const SegmentationConfig& config) {
  TextsAndBreaks out;
  if (has_no_space_char(text) || language_has_prefix(config.source_language, "th")) {
    std::vector<LexicalUnit> units = translation_units(text, config);
    out.candidates = find_boundary_candidates(units, config);
    out.texts.reserve(units.size());
    for (auto& unit : units) out.texts.push_back(std::move(unit).take_texts());
    return out;
  }
  // The units' texts are pieces of this text, so the later passes (no-space
  // runs and words, Thai pairs) have nothing to do, and the texts carry no
  // speaker to smooth: each unit is final once the next one begins.
  const GapBreaks breaks(config);
  std::optional<LexicalUnit> previous;
  UnitAttacher attacher([&](LexicalUnit&& unit) {
    if (previous) {
      out.candidates.push_back(breaks.between(*previous, unit, out.texts.size()));
      if (!previous->pause_marks().empty()) unit.set_space_before(true);
      out.texts.push_back(std::move(*previous).take_texts());
    }
    previous = std::move(unit);
  });
  attach_translation_tokens(text, config, attacher, [&](std::size_t pieces) {
    out.texts.reserve(pieces);
    out.candidates.reserve(pieces);
  });
  std::move(attacher).finish();
  if (previous) out.texts.push_back(std::move(*previous).take_texts());
  return out;
}

std::vector<std::string> segment_translation(std::string_view text,
                                             const std::optional<SegmentationConfigInput>& config_input) {
  const std::string_view t = trim_white_space(text);
  if (t.empty()) return {};
  std::optional<SegmentationConfigInput> without_target = config_input;
  if (without_target) without_target->max_cues.reset();
  const SegmentationConfig config = resolve_segmentation_config(without_target);
  auto cues = segment_lexical_units(translation_units(t, config), config);
  if (cues.empty()) return {std::string(t)};
  std::vector<std::string> out;
  out.reserve(cues.size());
  for (auto& cue : cues) {
    std::string joined;
    for (std::size_t i = 0; i < cue.lines.size(); ++i) {
      if (i > 0) joined.push_back('\n');
      joined += cue.lines[i];
    }
    cue.lines = CueLines();  // its block is free for the next text
    out.push_back(std::move(joined));
  }
  return out;
}

std::string join_texts(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& text : texts) {
    if (text.empty()) continue;
    space_between(out, text);
    if (text.find('\n') == std::string::npos) {
      out += text;
      continue;
    }
    std::string_view rest(text);
    bool first_line = true;
    while (!rest.empty()) {
      const std::size_t nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl);
      if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
      if (!first_line) space_between(out, line);
      out.append(line);
      first_line = false;
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
  }
  return out;
}

Outcome segment_translation_text_command(CommandContext& ctx) {
  TL_TRY(auto text, ctx.args().required_text("translatedText"));
  TL_TRY(auto config, ctx.args().optional<SegmentationConfigInput>("config"));
  return ctx.run_blocking_job(
      "Translation segmentation", [text = std::move(text), config = std::move(config)]() -> Reply {
        return Reply::json_text(string_list_json_text(segment_translation(text.view(), config)));
      });
}

Outcome join_cue_texts_command(CommandContext& ctx) {
  TL_TRY(auto texts, ctx.args().required<std::vector<std::string>>("texts"));
  std::string reply;
  append_json_string(reply, join_texts(texts));
  return Reply::json_text(std::move(reply));
}

}  // namespace tessaline::engine
