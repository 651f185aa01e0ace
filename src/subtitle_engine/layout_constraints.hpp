#pragma once
// Line layout: every cue gets at most maxLines lines of at most
// maxCharsPerLine grapheme clusters, re-broken at unit boundaries, split into
// several cues when its units do not fit, and a unit that fits on no line cut
// into lines of at most maxCharsPerLine clusters, maxLines to a cue.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "subtitle_engine/cue_resolution.hpp"
#include "subtitle_engine/types.hpp"
#include "subtitle_engine/unit_text_counter.hpp"

namespace tessaline::engine {

// Greedy fill of whole units first..last: the lines, or none when they do not fit.
std::optional<std::vector<std::string>> break_into_lines(const std::vector<LexicalUnit>& units,
                                                         const UnitTextCounter& counter, std::size_t first,
                                                         std::size_t last, std::size_t max_lines,
                                                         std::size_t max_chars_per_line);

// Lays out each cue from the units it was built from; a split cue's pieces
// stand in its place.
std::vector<SubtitleCue> apply_layout_constraints(std::vector<EngineCue> cues, const std::vector<LexicalUnit>& units,
                                                  const SegmentationConfig& config, const UnitTextCounter& counter);

// Whether layout keeps the cue as it is: it is not one line longer than a
// line may be, or names no units to lay out.
bool keeps_its_lines(const EngineCue& cue, std::size_t unit_count, const SegmentationConfig& config);
// The cues as layout leaves them when it keeps every one.
std::vector<SubtitleCue> cues_as_laid_out(std::vector<EngineCue> cues);

}  // namespace tessaline::engine
