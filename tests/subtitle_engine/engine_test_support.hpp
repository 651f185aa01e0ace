#pragma once
// Builders for the stage tests of the segmentation engine: lexical units,
// boundary candidates and configurations, written once for every stage.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "subtitle_engine/types.hpp"

namespace tessaline::testing {

// A unit whose outer times (with attached punctuation) equal its own.
inline engine::LexicalUnit unit(std::string text, double start, double end,
                                std::optional<std::string> speaker = std::nullopt, std::string trailing = "",
                                std::string pause_marks = "") {
  engine::LexicalUnit u;
  u.set_text(std::move(text));
  if (speaker) u.set_speaker(std::string_view(*speaker));
  u.start = u.outer_start = start;
  u.end = u.outer_end = end;
  u.set_trailing_punctuation(std::move(trailing));
  u.set_pause_marks(std::move(pause_marks));
  return u;
}

// A word boundary in every gap between `units` units, with the given extra
// kinds after the given units.
inline std::vector<engine::BoundaryCandidate> gaps(std::size_t units,
                                                   std::vector<std::pair<std::size_t, engine::BreakKind>> extra = {}) {
  std::vector<engine::BoundaryCandidate> out;
  for (std::size_t j = 0; j + 1 < units; ++j) {
    engine::BoundaryCandidate c{{}, static_cast<std::uint32_t>(j)};
    for (auto& [at, kind] : extra) {
      if (at == j) c.kinds.push_back(kind);
    }
    c.kinds.push_back(engine::BreakKind::WordBoundary);
    out.push_back(c);
  }
  return out;
}

// The default configuration for a given source language.
inline engine::SegmentationConfig with_language(std::optional<std::string> language) {
  engine::SegmentationConfig c;
  c.source_language = std::move(language);
  return c;
}

}  // namespace tessaline::testing
