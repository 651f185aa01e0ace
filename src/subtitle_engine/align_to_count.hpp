#pragma once
// Splits a text into a given number of pieces of about even length that fit
// the cue capacity where they can and end at good gaps between words.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/command.hpp"
#include "subtitle_engine/types.hpp"

namespace tessaline::engine {

// At most target_count pieces; fewer when the text has too few words.
std::vector<std::string> align_to_count(std::string_view text, std::uint64_t target_count,
                                        const std::optional<SegmentationConfigInput>& config);

// Units first..min(last, n-1) joined; empty when the range is.
std::string join_unit_range(const std::vector<LexicalUnit>& units, std::size_t first, std::size_t last);

// The cut search of one piece: among the gaps lo..hi whose candidate holds
// no hard break, the one with the smallest (overflow, rank, deviation from
// the ideal count, distance to hi). The overflow is convex in the count
// before the gap and the counts only grow, so the gaps of least overflow are
// one or two runs, and per rank the least deviation lies beside the ideal:
// each search is a handful of binary searches instead of a walk over the gaps.
class AlignCutSearch {
 public:
  // prefix[k] = clusters of units 0..k-1; gap j ends a piece with unit j.
  AlignCutSearch(const std::vector<std::uint64_t>& prefix, const std::vector<BoundaryCandidate>& candidates);
  // The same before `prefix` is filled: it must hold unit_count + 1 counts
  // by the first choose().
  AlignCutSearch(const std::vector<std::uint64_t>& prefix, std::size_t unit_count,
                 const std::vector<BoundaryCandidate>& candidates);

  struct Limits {
    std::size_t lo, hi;           // gaps to consider
    std::uint64_t prev_chars;     // clusters before the piece
    std::uint64_t total;          // clusters of the whole text
    double ideal;                 // the cumulative count the cut should reach
    std::uint64_t capacity;       // of this piece
    std::uint64_t rest_capacity;  // of all later pieces
  };
  // None when every gap of lo..hi holds a hard break.
  std::optional<std::size_t> choose(const Limits& limits) const;
  // Among all gaps lo..hi: the count nearest the ideal, the earliest on ties.
  std::size_t nearest(std::size_t lo, std::size_t hi, double ideal) const;

 private:
  // Clusters of the units up to and including unit j: the count before gap j.
  std::uint64_t clusters_through(std::size_t j) const { return prefix_[j + 1]; }
  // Gap numbers in 32 bits: there is one per word, and the units of 2^32
  // words could never be allocated.
  using GapList = std::vector<std::uint32_t>;
  const std::vector<std::uint64_t>& prefix_;
  GapList plain_;                                          // gaps without a hard break, ascending
  std::vector<std::pair<std::uint8_t, GapList>> by_rank_;  // ascending rank
};

// align_text_to_count {text, targetCount, config?}
Outcome align_text_to_count_command(CommandContext& ctx);

}  // namespace tessaline::engine
