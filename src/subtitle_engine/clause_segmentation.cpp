/*
 * Cuts each sentence into consecutive clauses that cover all its units without overlap, looking up
 * the candidate of each inner gap and carrying over the sentence's speaker and index.
 */
#include "subtitle_engine/clause_segmentation.hpp"

#include "subtitle_engine/boundary_candidates.hpp"

namespace tessaline::engine {

std::vector<ClauseSegment> segment_clauses(const std::vector<SentenceSpan>& sentences,
                                           const std::vector<BoundaryCandidate>& candidates) {
  std::vector<ClauseSegment> clauses;
  for (std::size_t index = 0; index < sentences.size(); ++index) {
    const SentenceSpan& sentence = sentences[index];
    std::size_t start = sentence.start_unit;
    for (std::size_t d = sentence.start_unit; d < sentence.end_unit; ++d) {
      // The last unit closes its clause without a lookup, so no clause crosses into the next
      // sentence. For units 0 to 5 with a soft pause after unit 2, the clauses are [0, 3) and [3,
      // 6).
      bool close = d + 1 == sentence.end_unit;
      if (!close) {
        // A connective marks the gap before it, so it opens the next clause.
        const BoundaryCandidate* c = candidate_after(candidates, d);
        close = c != nullptr && (has_kind(*c, BreakKind::Connective) || has_kind(*c, BreakKind::ClausePunctuation) ||
                                 has_kind(*c, BreakKind::SoftPause));
      }
      if (close) {
        clauses.push_back({sentence.speaker, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(d + 1),
                           static_cast<std::uint32_t>(index)});
        start = d + 1;
      }
    }
  }
  return clauses;
}

}  // namespace tessaline::engine
