#pragma once
// Sentences: unit ranges cut wherever a gap holds a break stronger than a connective.
#include <vector>

#include "subtitle_engine/types.hpp"

namespace tessaline::engine {

std::vector<SentenceSpan> reconstruct_sentences(const std::vector<LexicalUnit>& units,
                                                const std::vector<BoundaryCandidate>& candidates);

}  // namespace tessaline::engine
