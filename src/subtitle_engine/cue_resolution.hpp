#pragma once
// Cue resolution: each clause group's span of units is cut into cues that fit
// the cue capacity, stay below the longest cue duration and the most units
// per cue, preferring strong breaks near the middle of a span.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "subtitle_engine/types.hpp"
#include "subtitle_engine/unit_text_counter.hpp"

namespace tessaline::engine {

// A cue while the engine works on it, with the units it was built from
// (first_unit..last_unit, both included), which line layout lays out.
struct EngineCue {
  SubtitleCue cue;
  // 32 bits: there is one cue per few words, and 2^32 words could never be allocated.
  std::uint32_t first_unit = 0;
  std::uint32_t last_unit = 0;
  // The first unit's spaceBefore: joined after another cue's text, this cue
  // takes a space whatever the scripts, as it would inside one cue.
  bool space_before = false;
};

inline constexpr std::uint8_t kUnranked = 255;

// 1 (sentence end) .. 5 (word boundary); kUnranked for the hard kinds.
std::uint8_t break_rank(BreakKind kind);
// The smallest rank among the candidate's kinds, kUnranked when none is ranked.
std::uint8_t candidate_rank(const BoundaryCandidate& candidate);
bool has_hard_break(const BoundaryCandidate& candidate);

// maxLines × maxCharsPerLine, saturating instead of wrapping.
std::size_t cue_capacity(const SegmentationConfig& config);
std::size_t saturating_mul(std::size_t a, std::size_t b);
// A double made an unsigned count: NaN and negatives give 0, too large the largest count.
std::uint64_t to_count(double value);

// What the stages need to look up about the units of one run. It keeps what
// resolution reads of the candidates, a byte per gap, so that they can go
// before the cues are made.
struct UnitSpan {
  const std::vector<LexicalUnit>& units;
  const UnitTextCounter& counter;
  std::size_t gaps;
  // Per gap: 0 when it has no candidate, else kHasCandidate, kHardBreak when
  // the candidate holds a hard break, and its rank in the low bits
  // (kRankBits for kUnranked). A later candidate of the same gap wins.
  std::vector<std::uint8_t> gap_info;
  PositionSet hard_gaps;  // gaps whose candidate holds a hard break
  static constexpr std::uint8_t kHasCandidate = 0x80, kHardBreak = 0x40, kRankBits = 0x3F;

  UnitSpan(const std::vector<LexicalUnit>& u, const std::vector<BoundaryCandidate>& candidates,
           const UnitTextCounter& c);
  bool has_candidate(std::size_t j) const { return j < gaps && gap_info[j] != 0; }
  bool hard(std::size_t j) const;
  // Whether any gap a..b-1 holds a hard break.
  bool hard_between(std::size_t a, std::size_t b) const {
    return b > a && hard_gaps.rank(b - 1) > (a > 0 ? hard_gaps.rank(a - 1) : 0);
  }
  std::uint8_t rank(std::size_t j) const;
  double duration_ms(std::size_t a, std::size_t b) const { return (units[b].end - units[a].start) * 1000.0; }
};

std::vector<EngineCue> resolve_cues(const UnitSpan& span, const std::vector<ClauseGroup>& groups,
                                    const SegmentationConfig& config);
std::vector<EngineCue> resolve_cues(const std::vector<LexicalUnit>& units,
                                    const std::vector<BoundaryCandidate>& candidates,
                                    const std::vector<ClauseGroup>& groups, const SegmentationConfig& config,
                                    const UnitTextCounter& counter);
std::vector<EngineCue> resolve_cues(const std::vector<LexicalUnit>& units,
                                    const std::vector<BoundaryCandidate>& candidates,
                                    const std::vector<ClauseGroup>& groups, const SegmentationConfig& config);

// Appends at most one cue: none for an empty range or an empty joined text.
void build_cue_from_range(std::vector<EngineCue>& cues, const std::vector<LexicalUnit>& units, std::size_t from,
                          std::size_t to, std::size_t sentence_index, std::size_t clause_group_index,
                          const std::string& clause_group_id);

// Up to k cuts (ascending) that divide a..b into pieces of similar size.
std::vector<std::size_t> split_span_into_pieces(std::size_t first, std::size_t last, std::size_t k,
                                                const UnitSpan& span, std::size_t max_lines,
                                                std::size_t max_chars_per_line);

// The best sentence end, connective or comma in the middle of the growing cue s..e.
std::optional<std::size_t> find_best_break(std::size_t s, std::size_t e, std::size_t length, const UnitSpan& span,
                                           const SegmentationConfig& config);

bool has_enough_tail(std::size_t cut, std::size_t end_unit, const UnitSpan& span, std::size_t min_tail_chars,
                     double min_tail_ms);

}  // namespace tessaline::engine
