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

// Joins all units once, finds the cluster boundaries of that text once, and
// answers each range from the boundaries between its first and last byte.
// A range whose first unit starts inside a cluster of the whole text (a
// leading combining mark, say) is segmented on its own up to the first
// boundary both segmentations share; after that they agree.
class PrefixGraphemeCounter final : public UnitTextCounter {
 public:
  explicit PrefixGraphemeCounter(const std::vector<LexicalUnit>& units);
  std::size_t count(std::size_t a, std::size_t b) const override;

 private:
  std::size_t rank(std::size_t pos) const;  // boundaries at or before pos

  std::string text_;
  std::vector<std::size_t> bounds_;
  std::vector<std::size_t> start_;
  std::vector<std::size_t> end_;
  std::vector<std::size_t> next_shown_;
  std::vector<std::size_t> start_rank_;
  std::vector<std::size_t> end_rank_;
  std::vector<bool> start_on_boundary_;
  // For units starting inside a cluster: their own boundaries up to and
  // including the first one shared with the whole text.
  std::unordered_map<std::size_t, std::vector<std::size_t>> resync_;
};

// Grapheme clusters of units 0..k-1 joined, for every k from 0 to the unit
// count: the same figures as PrefixGraphemeCounter::count(0, k - 1), made in
// one walk over the joined text with no table per cluster or unit, for
// callers that only measure from the first unit on long texts.
std::vector<std::uint64_t> prefix_grapheme_counts(const std::vector<LexicalUnit>& units);

// Byte offsets of the cluster boundaries of a text, 0 and its length included.
std::vector<std::size_t> grapheme_boundaries(std::string_view text);

// grapheme_count(head + tail) from the known count of head, looking only at
// head's last cluster: appending never moves an earlier boundary.
std::size_t grapheme_count_appended(std::string_view head, std::size_t head_count, std::string_view tail);

}  // namespace tessaline::engine
