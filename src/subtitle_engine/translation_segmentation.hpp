#pragma once
// Translated text has no timing: it is cut into synthetic tokens whose times
// grow with the characters, and segmented like a transcription. Also the
// joining rule for putting cue texts back together.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command.hpp"
#include "subtitle_engine/types.hpp"

namespace tessaline::engine {

std::vector<TimedTokenInput> tokenize_translation_text(std::string_view text,
                                                       const std::optional<std::string>& language);
// The lexical units of a translated text, as tokenize_translation_text,
// normalize_tokens and build_lexical_units would make them.
std::vector<LexicalUnit> translation_units(std::string_view text, const SegmentationConfig& config);

// The units of a translated text reduced to what alignment reads: their
// texts and one break candidate per gap, in order, the same as
// translation_units and find_boundary_candidates make. A text whose units
// need no pass after attaching (no character of a script written without
// spaces, not Thai) is walked a unit at a time, so its units' times are
// never held: a text of short words has a unit for every two bytes.
struct TextsAndBreaks {
  std::vector<UnitTexts> texts;
  std::vector<BoundaryCandidate> candidates;
};
TextsAndBreaks translation_texts_and_breaks(std::string_view text, const SegmentationConfig& config);
std::vector<std::string> segment_translation(std::string_view text,
                                             const std::optional<SegmentationConfigInput>& config);
std::string join_texts(const std::vector<std::string>& texts);

// The characters that make a synthetic token "punctuation".
bool is_translation_punctuation(char32_t c);

// segment_translation_text {translatedText, config?}
Outcome segment_translation_text_command(CommandContext& ctx);
// join_cue_texts {texts}
Outcome join_cue_texts_command(CommandContext& ctx);

}  // namespace tessaline::engine
