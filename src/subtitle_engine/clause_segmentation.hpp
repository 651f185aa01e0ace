#pragma once
// Clauses: each sentence cut at connectives, clause punctuation and soft pauses.
#include <vector>

#include "subtitle_engine/types.hpp"

namespace tessaline::engine {

std::vector<ClauseSegment> segment_clauses(const std::vector<SentenceSpan>& sentences,
                                           const std::vector<BoundaryCandidate>& candidates);

}  // namespace tessaline::engine
