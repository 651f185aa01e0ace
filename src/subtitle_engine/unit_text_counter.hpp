#pragma once
// Lengths of joined unit text in extended grapheme clusters, answered from
// prefix counts so that the stages that measure many growing or shrinking
// ranges stay linear in the length of a transcript.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "subtitle_engine/types.hpp"

namespace tessaline::engine {

// Grapheme clusters of the units a..b (both included) joined with
// append_token_text starting from an empty text; 0 when b < a.
class UnitTextCounter {
 public:
  virtual ~UnitTextCounter() = default;
  virtual std::size_t count(std::size_t a, std::size_t b) const = 0;
};

// Byte positions of a text marked as one bit each, with a running count per
// 64 bytes: ranking a position is a popcount, and the set costs a quarter of
// a byte per text byte instead of a table entry per cluster.
class PositionSet {
 public:
  PositionSet() = default;
  explicit PositionSet(std::size_t last_position) : bits_(last_position / 64 + 1, 0) {}
  void add(std::size_t pos) { bits_[pos / 64] |= std::uint64_t{1} << (pos % 64); }
  // After the last add: makes the running counts.
  void seal();
  bool contains(std::size_t pos) const {
    return pos / 64 < bits_.size() && ((bits_[pos / 64] >> (pos % 64)) & 1u) != 0;
  }
  // Positions at or before pos.
  std::size_t rank(std::size_t pos) const;

 private:
  std::vector<std::uint64_t> bits_;
  std::vector<std::uint64_t> before_;  // positions in the earlier words
};

// Joins all units once, finds the cluster boundaries of that text once, and
// answers each range from the boundaries between its first and last byte.
// A range whose first unit starts inside a cluster of the whole text (a
// leading combining mark, say) is segmented on its own up to the first
// boundary both segmentations share; after that they agree.
// Reads the units it was made from, which must outlive it unchanged.
class PrefixGraphemeCounter final : public UnitTextCounter {
 public:
  explicit PrefixGraphemeCounter(const std::vector<LexicalUnit>& units);
  std::size_t count(std::size_t a, std::size_t b) const override;

 private:
  // A unit's end is its start plus its displayed size: not kept per unit.
  std::size_t end_of(std::size_t k) const;
  std::size_t end_rank(std::size_t k) const {
    const std::size_t end = end_of(k);
    return end > 0 ? bounds_.rank(end - 1) : 0;
  }

  std::size_t start_of(std::size_t k) const { return narrow_starts_.empty() ? wide_starts_[k] : narrow_starts_[k]; }

  PositionSet bounds_;  // cluster boundaries of the joined text, which is not kept
  // Where each unit starts in the joined text: in 32 bits unless the text is
  // longer, since there is one per word.
  std::vector<std::uint32_t> narrow_starts_;
  std::vector<std::size_t> wide_starts_;
  const std::vector<LexicalUnit>& units_;
  std::vector<std::size_t> next_shown_;  // first unit from k on that shows text; empty when all do
  // For units starting inside a cluster: their own boundaries up to and
  // including the first one shared with the whole text.
  std::unordered_map<std::size_t, std::vector<std::size_t>> resync_;
};

// Grapheme clusters of units 0..k-1 joined, for every k from 0 to the unit
// count: the same figures as PrefixGraphemeCounter::count(0, k - 1), made in
// one walk over the joined text with no table per cluster or unit, for
// callers that only measure from the first unit on long texts.
std::vector<std::uint64_t> prefix_grapheme_counts(const std::vector<LexicalUnit>& units);
std::vector<std::uint64_t> prefix_grapheme_counts(const std::vector<UnitTexts>& units);

// Byte offsets of the cluster boundaries of a text, 0 and its length included.
std::vector<std::size_t> grapheme_boundaries(std::string_view text);

// grapheme_count(head + tail) from the known count of head, looking only at
// head's last cluster: appending never moves an earlier boundary.
std::size_t grapheme_count_appended(std::string_view head, std::size_t head_count, std::string_view tail);

}  // namespace tessaline::engine
