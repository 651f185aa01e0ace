/*
 * Splits a text into a wanted number of pieces of roughly even length, cutting only between
 * lexical units. align_to_count makes the units, the boundary candidates and the running grapheme
 * counts, then places the cuts from left to right. For each cut it asks AlignCutSearch::choose for
 * the best plain candidate and falls back on nearest when the range has none. Both searches are
 * binary, so they rely on counts that never fall from one gap to the next. The units between cuts
 * are finally joined back into strings.
 */
#include "subtitle_engine/align_to_count.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

#include "subtitle_engine/boundary_candidates.hpp"
#include "subtitle_engine/cue_resolution.hpp"
#include "subtitle_engine/lexical_units.hpp"
#include "subtitle_engine/normalization.hpp"
#include "subtitle_engine/translation_segmentation.hpp"
#include "subtitle_engine/unicode_text.hpp"
#include "subtitle_engine/unit_text_counter.hpp"

namespace tessaline::engine {

namespace {

// Stops at 0 where unsigned subtraction would wrap: 3 minus 5 gives 0.
std::uint64_t saturating_sub(std::uint64_t minuend, std::uint64_t subtrahend) {
  return minuend > subtrahend ? minuend - subtrahend : 0;
}

// Distance in thousandths of a cluster, so that fractions of the ideal still count in integer
// keys: 7 against 7.5 gives 500.
std::uint64_t deviation(std::uint64_t chars, double ideal) {
  return to_count(std::fabs(static_cast<double>(chars) - ideal) * 1000.0);
}

std::uint64_t saturating_add(std::uint64_t left, std::uint64_t right) {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(left, right, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

}  // namespace

// The counts hold one entry more than there are units: five entries mean four units.
AlignCutSearch::AlignCutSearch(const std::vector<std::uint64_t>& prefix,
                               const std::vector<BoundaryCandidate>& candidates)
    : AlignCutSearch(prefix, prefix.empty() ? 0 : prefix.size() - 1, candidates) {}

// Gap j lies between units j and j + 1, so three units have gaps 0 and 1. Only gaps with a
// candidate that is not a hard break are kept. They are added in ascending order, which the binary
// searches in choose need. The counts themselves are not read here, so the caller may fill them
// afterwards, before the first search.
AlignCutSearch::AlignCutSearch(const std::vector<std::uint64_t>& prefix, std::size_t unit_count,
                               const std::vector<BoundaryCandidate>& candidates)
    : prefix_(prefix) {
  const std::size_t gaps = unit_count >= 1 ? unit_count - 1 : 0;
  // Candidates in gap order need no table per gap to be found.
  const bool in_order = one_candidate_per_gap(candidates, gaps);
  std::vector<const BoundaryCandidate*> by_gap(in_order ? 0 : gaps, nullptr);
  for (const auto& c : candidates) {
    // Candidates past the last gap are dropped, and of several for one gap the last one stays.
    if (!in_order && c.unit_index < gaps) by_gap[c.unit_index] = &c;
  }
  auto candidate = [&](std::size_t j) { return in_order ? &candidates[j] : by_gap[j]; };
  auto plain = [&](std::size_t j) { return candidate(j) != nullptr && !has_hard_break(*candidate(j)); };
  // Counted first, so that the lists are made at their size rather than grown.
  std::size_t plain_count = 0;
  std::array<std::size_t, 256> rank_counts{};
  for (std::size_t j = 0; j < gaps; ++j) {
    if (!plain(j)) continue;
    ++plain_count;
    ++rank_counts[candidate_rank(*candidate(j))];
  }
  plain_.reserve(plain_count);
  std::vector<GapList> lists(256);  // gaps by rank
  for (std::size_t rank = 0; rank < lists.size(); ++rank) lists[rank].reserve(rank_counts[rank]);
  for (std::size_t j = 0; j < gaps; ++j) {
    if (!plain(j)) continue;
    plain_.push_back(static_cast<std::uint32_t>(j));
    lists[candidate_rank(*candidate(j))].push_back(static_cast<std::uint32_t>(j));
  }
  // Ranks are stored in ascending order without the empty ones, so choose can stop at the first
  // rank that has a gap in its run.
  for (std::size_t rank = 0; rank < lists.size(); ++rank) {
    if (!lists[rank].empty()) by_rank_.emplace_back(static_cast<std::uint8_t>(rank), std::move(lists[rank]));
  }
}

// Picks the plain gap in lo..hi, both included, with the least overflow, then the lowest rank,
// then the least deviation from the ideal, then the latest position. No value when the range holds
// no plain gap. It narrows the range by binary search instead of scoring each gap.
std::optional<std::size_t> AlignCutSearch::choose(const Limits& limits) const {
  using Gap = GapList::const_iterator;
  const Gap plain_first = std::lower_bound(plain_.begin(), plain_.end(), limits.lo);
  const Gap plain_end = std::upper_bound(plain_.begin(), plain_.end(), limits.hi);
  if (plain_first >= plain_end) return std::nullopt;
  // Clusters that do not fit: those of this piece above its capacity plus those of the remainder
  // above rest_capacity.
  auto overflow = [&](std::uint64_t chars) {
    return saturating_sub(saturating_sub(chars, limits.prev_chars), limits.capacity) +
           saturating_sub(saturating_sub(limits.total, chars), limits.rest_capacity);
  };
  // First gap in [from, to) whose count is at least / above v.
  auto count_at_least = [&](Gap from, Gap to, std::uint64_t v) {
    return std::partition_point(from, to, [&](std::size_t j) { return clusters_through(j) < v; });
  };
  auto count_above = [&](Gap from, Gap to, std::uint64_t v) {
    return std::partition_point(from, to, [&](std::size_t j) { return clusters_through(j) <= v; });
  };

  // The overflow is flat on [low, high] and grows away from it.
  const std::uint64_t piece_full = saturating_add(limits.prev_chars, limits.capacity);
  // With prev_chars 10, capacity 20, total 100 and rest_capacity 60, piece_full is 30 and
  // rest_full 40. Counts 30, 35 and 40 each overflow by 10, while 28 and 42 overflow by 12. If
  // piece_full is the larger of the two, counts between them overflow by 0.
  const std::uint64_t rest_full = saturating_sub(limits.total, limits.rest_capacity);
  const std::uint64_t low = std::min(piece_full, rest_full), high = std::max(piece_full, rest_full);
  std::vector<std::pair<Gap, Gap>> runs;
  const Gap flat_begin = count_at_least(plain_first, plain_end, low);
  const Gap flat_end = count_above(flat_begin, plain_end, high);
  if (flat_begin < flat_end) {
    runs.emplace_back(flat_begin, flat_end);
  } else {
    // No gap falls on the flat stretch, so the nearest count on each side is taken, with all the
    // gaps that share it.
    std::optional<std::pair<Gap, Gap>> below, above;
    if (flat_begin > plain_first)
      below.emplace(count_at_least(plain_first, flat_begin, clusters_through(*(flat_begin - 1))), flat_begin);
    if (flat_begin < plain_end)
      above.emplace(flat_begin, count_above(flat_begin, plain_end, clusters_through(*flat_begin)));
    // A side without gaps gets the maximum, so it cannot beat the other.
    const std::uint64_t overflow_below =
        below ? overflow(clusters_through(*below->first)) : std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t overflow_above =
        above ? overflow(clusters_through(*above->first)) : std::numeric_limits<std::uint64_t>::max();
    // On a tie both runs are kept, as with 28 and 42 above, and the rank decides between them.
    if (below && overflow_below <= overflow_above) runs.push_back(*below);
    if (above && overflow_above <= overflow_below) runs.push_back(*above);
  }

  using Key = std::tuple<std::uint64_t, std::uint8_t, std::uint64_t, std::size_t>;
  std::optional<std::size_t> best;
  Key best_key{};
  auto consider = [&](std::size_t j, std::uint8_t rank) {
    Key key{overflow(clusters_through(j)), rank, deviation(clusters_through(j), limits.ideal), limits.hi - j};
    if (!best || key < best_key || (key == best_key && j < *best)) {
      best = j;
      best_key = key;
    }
  };
  for (const auto& [from, to] : runs) {
    // The end of a run is exclusive and no run is empty, so the gap before it exists.
    const std::size_t first = *from, last = *(to - 1);
    for (const auto& [rank, list] : by_rank_) {
      const Gap rank_first = std::lower_bound(list.begin(), list.end(), first);
      const Gap rank_end = std::upper_bound(list.begin(), list.end(), last);
      if (rank_first >= rank_end) continue;
      // Least deviation: the last gap below the ideal, or the last gap of
      // the first count at or above it (the latest is nearest hi).
      const Gap at_ideal = std::partition_point(
          rank_first, rank_end, [&](std::size_t j) { return static_cast<double>(clusters_through(j)) < limits.ideal; });
      // For an ideal of 30 and counts 24, 28, 33, 33, the gap at 28 and the second one at 33 are
      // compared, and 28 wins by 2000 to 3000.
      if (at_ideal > rank_first) consider(*(at_ideal - 1), rank);
      if (at_ideal < rank_end) consider(*(count_above(at_ideal, rank_end, clusters_through(*at_ideal)) - 1), rank);
      // The remaining ranks are higher, and within a run the overflow is equal, so none of their
      // gaps could win.
      break;
    }
  }
  return best;
}

// Looks at every gap in the range, candidate or not, and weighs only the distance to the ideal.
// Needs lo <= hi, which also ensures that best is set at the end. Ties go to the earliest gap,
// unlike in choose. For an ideal of 10 and counts 4, 8, 8, 13 at gaps 0 to 3, it returns gap 1.
std::size_t AlignCutSearch::nearest(std::size_t lo, std::size_t hi, double ideal) const {
  // Gaps lo..hi by count: the first at or above the ideal, and the earliest
  // of the counts just below it.
  std::size_t at_ideal = lo, search_end = hi + 1;
  while (at_ideal < search_end) {
    const std::size_t middle = at_ideal + (search_end - at_ideal) / 2;
    if (static_cast<double>(clusters_through(middle)) < ideal) {
      at_ideal = middle + 1;
    } else {
      search_end = middle;
    }
  }
  std::optional<std::size_t> best;
  std::uint64_t best_deviation = 0;
  auto consider = [&](std::size_t gap) {
    const std::uint64_t gap_deviation = deviation(clusters_through(gap), ideal);
    if (!best || gap_deviation < best_deviation || (gap_deviation == best_deviation && gap < *best)) {
      best = gap;
      best_deviation = gap_deviation;
    }
  };
  // at_ideal is hi + 1 when every count lies below the ideal; then only this side is considered.
  if (at_ideal > lo) {
    const std::uint64_t below = clusters_through(at_ideal - 1);
    std::size_t earliest = lo, search_last = at_ideal - 1;  // earliest gap with this count
    while (earliest < search_last) {
      const std::size_t middle = earliest + (search_last - earliest) / 2;
      if (clusters_through(middle) < below) {
        earliest = middle + 1;
      } else {
        search_last = middle;
      }
    }
    consider(earliest);
  }
  if (at_ideal <= hi) consider(at_ideal);
  return *best;
}

// Both ends are included. A last past the end is clamped, and a first past the end gives an empty
// string.
std::string join_unit_range(const std::vector<LexicalUnit>& units, std::size_t first, std::size_t last) {
  std::string out;
  if (units.empty() || first >= units.size()) return out;
  last = std::min(last, units.size() - 1);
  for (std::size_t k = first; k <= last; ++k) append_token_text(out, units[k]);
  return out;
}

// Blank text or a target of 0 gives no pieces. Otherwise the result is the whole text as one piece
// or the outcome of target_count - 1 cuts.
std::vector<std::string> align_to_count(std::string_view text, std::uint64_t target_count,
                                        const std::optional<SegmentationConfigInput>& config_input) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty() || target_count == 0) return {};
  const SegmentationConfig config = resolve_segmentation_config(config_input);
  std::vector<LexicalUnit> units = translation_units(trimmed, config);
  if (units.empty()) return {std::string(trimmed)};
  const std::size_t unit_count = units.size();
  const std::size_t last_unit = unit_count - 1;
  if (target_count == 1 || unit_count == 1) return {join_unit_range(units, 0, last_unit)};

  const std::uint64_t capacity = cue_capacity(config);
  const std::uint64_t cuts_wanted = target_count - 1;
  const std::uint64_t gaps = unit_count - 1;
  std::vector<std::size_t> cuts;
  // Only counts from the first unit on are needed: no per-cluster table.
  std::vector<std::uint64_t> clusters_before;
  {
    // The search keeps what it needs of the candidates, which go before the
    // counts are made (a text of short words has a unit for every two bytes,
    // and each of these lists is eight bytes a unit); the search itself goes
    // before the pieces are joined.
    const AlignCutSearch search(clusters_before, unit_count, find_boundary_candidates(units, config));
    // Must be filled before the first search, which reads the counts through clusters_through.
    clusters_before = prefix_grapheme_counts(units);
    const std::uint64_t total = clusters_before[unit_count];
    if (total == 0) return {join_unit_range(units, 0, last_unit)};
    std::optional<std::size_t> previous_cut;
    for (std::uint64_t piece = 1; piece <= cuts_wanted; ++piece) {
      const std::uint64_t cuts_after = cuts_wanted - piece;
      // Each cut needs a gap of its own. With more pieces wanted than units this already stops at
      // the first piece, and the whole text is returned as one.
      if (gaps <= cuts_after) break;
      // Keeps one gap free for each later cut: with 6 units and 4 pieces, the first cut may go no
      // further than gap 2, leaving 3 and 4.
      const std::size_t hi = static_cast<std::size_t>(gaps - cuts_after - 1);
      const std::size_t lo = previous_cut ? *previous_cut + 1 : 0;
      if (hi < lo) break;
      const std::uint64_t prev_chars = previous_cut ? clusters_before[*previous_cut + 1] : 0;
      // Measured from the start of the text and not from the previous cut, so one uneven cut does
      // not shift the later targets: 90 clusters in 3 pieces aim at 30 and 60.
      const double ideal = static_cast<double>(piece) * static_cast<double>(total) / static_cast<double>(target_count);
      // Room in all the pieces after this one: three times the capacity at piece 1 of 4.
      const std::uint64_t rest_capacity = saturating_mul(static_cast<std::size_t>(target_count - piece), capacity);
      std::optional<std::size_t> cut = search.choose({lo, hi, prev_chars, total, ideal, capacity, rest_capacity});
      if (!cut) cut = search.nearest(lo, hi, ideal);
      cuts.push_back(*cut);
      previous_cut = cut;
    }
  }
  if (cuts.empty()) return {join_unit_range(units, 0, last_unit)};

  std::vector<std::string> pieces;
  std::size_t piece_start = 0;
  auto add_piece = [&](std::size_t last) {
    std::string piece = join_unit_range(units, piece_start, last);
    // A piece that joins to nothing is left out, so the list can be shorter than the number of
    // cuts suggests.
    if (!piece.empty()) pieces.push_back(std::move(piece));
  };
  for (std::size_t cut : cuts) {
    if (piece_start < unit_count && piece_start <= std::min(cut, last_unit)) add_piece(cut);
    piece_start = cut + 1;
  }
  // The last cut leaves at least one unit behind it, and this adds that remainder.
  if (piece_start <= last_unit) add_piece(last_unit);
  return pieces;
}

Outcome align_text_to_count_command(CommandContext& ctx) {
  TL_TRY(auto text, ctx.args().required_text("text"));
  TL_TRY(auto target_count, ctx.args().required<std::uint64_t>("targetCount"));
  TL_TRY(auto config, ctx.args().optional<SegmentationConfigInput>("config"));
  // The job takes the text and config by move, so it needs nothing from ctx while it runs.
  return ctx.run_blocking_job(
      "align_text_to_count", [text = std::move(text), target_count, config = std::move(config)]() -> Reply {
        return Reply::json_text(string_list_json_text(align_to_count(text.view(), target_count, config)));
      });
}

}  // namespace tessaline::engine
