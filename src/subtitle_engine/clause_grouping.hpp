#pragma once
// Clause groups: clauses too short to stand alone joined to their neighbours.
#include <vector>

#include "subtitle_engine/types.hpp"

namespace tessaline::engine {

std::vector<ClauseGroup> group_clauses(const std::vector<LexicalUnit>& units, const std::vector<ClauseSegment>& clauses,
                                       const SegmentationConfig& config);

}  // namespace tessaline::engine
