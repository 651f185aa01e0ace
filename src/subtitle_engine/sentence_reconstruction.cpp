/*
 * Walks the units once and cuts them into adjoining half-open ranges that together cover every
 * unit, each labelled with its first unit's speaker.
 */
#include "subtitle_engine/sentence_reconstruction.hpp"

#include "subtitle_engine/boundary_candidates.hpp"

namespace tessaline::engine {

std::vector<SentenceSpan> reconstruct_sentences(const std::vector<LexicalUnit>& units,
                                                const std::vector<BoundaryCandidate>& candidates) {
  std::vector<SentenceSpan> sentences;
  std::size_t start = 0;
  for (std::size_t r = 0; r < units.size(); ++r) {
    // The last unit closes its sentence without a candidate, so no tail is lost: five units with a
    // hard pause after index 1 give [0, 2) and [2, 5).
    bool close = r + 1 == units.size();
    if (!close) {
      // Speaker changes, hard pauses, overlaps and sentence ends all end a sentence.
      const BoundaryCandidate* c = candidate_after(candidates, r);
      if (c != nullptr && !c->kinds.empty() && c->kinds.strongest() < BreakKind::Connective) close = true;
    }
    if (close) {
      sentences.push_back(
          {units[start].speaker(), static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(r + 1)});
      start = r + 1;
    }
  }
  return sentences;
}

}  // namespace tessaline::engine
