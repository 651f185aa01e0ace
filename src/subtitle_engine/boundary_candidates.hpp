#pragma once
// The breaks each gap between two units offers, after evening out very
// short speaker turns, and the word lexicons the break rules consult.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "subtitle_engine/types.hpp"
#include "subtitle_engine/unicode_text.hpp"

namespace tessaline::engine {

// One candidate per gap, in gap order; smooths the units' speakers in place.
std::vector<BoundaryCandidate> find_boundary_candidates(std::vector<LexicalUnit>& units,
                                                        const SegmentationConfig& config);

// The breaks of the gap between two units, for callers that see the units
// one pair at a time. Speakers are taken as they are (find_boundary_candidates
// smooths them first).
class GapBreaks {
 public:
  explicit GapBreaks(const SegmentationConfig& config);
  // The candidate of the gap after unit `index`, which is `cur`.
  BoundaryCandidate between(const LexicalUnit& cur, const LexicalUnit& next, std::size_t index) const;

 private:
  const SegmentationConfig& config_;
  bool thai_, japanese_;
};

bool has_kind(const BoundaryCandidate& candidate, BreakKind kind);
// Whether candidate j is the one of gap j for every gap 0..gaps-1 and no later
// one names such a gap: then a candidate is found by its index, with no
// table per gap.
bool one_candidate_per_gap(const std::vector<BoundaryCandidate>& candidates, std::size_t gaps);
// The candidate of the gap after unit j, or null when there is none.
const BoundaryCandidate* candidate_after(const std::vector<BoundaryCandidate>& candidates, std::size_t j);

bool is_clause_connective(std::string_view text, const std::optional<std::string>& source_language);

bool is_english_connective(std::string_view text);
bool is_english_coordinator(std::string_view text);
bool is_japanese_connective(std::string_view text);
bool is_japanese_particle(std::string_view text);
bool is_thai_connective(std::string_view text);
bool is_thai_coordinator(std::string_view text);
bool is_thai_polite_particle(std::string_view text);
bool is_thai_question_tag(std::string_view text);
bool is_chinese_connective(std::string_view text);

}  // namespace tessaline::engine
