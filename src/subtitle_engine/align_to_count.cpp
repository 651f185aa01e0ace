#include "subtitle_engine/align_to_count.hpp"

#include <algorithm>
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

std::uint64_t sat_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

std::uint64_t deviation(std::uint64_t chars, double ideal) {
  return to_count(std::fabs(static_cast<double>(chars) - ideal) * 1000.0);
}

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_add_overflow(a, b, &out) ? std::numeric_limits<std::uint64_t>::max() : out;
}

}  // namespace

AlignCutSearch::AlignCutSearch(const std::vector<std::uint64_t>& prefix,
                               const std::vector<BoundaryCandidate>& candidates)
    : prefix_(prefix) {
  const std::size_t gaps = prefix.size() >= 2 ? prefix.size() - 2 : 0;
  std::vector<const BoundaryCandidate*> by_gap(gaps, nullptr);
  for (const auto& c : candidates) {
    if (c.unit_index < gaps) by_gap[c.unit_index] = &c;
  }
  std::vector<std::vector<std::size_t>> lists(256);
  for (std::size_t j = 0; j < gaps; ++j) {
    if (by_gap[j] == nullptr || has_hard_break(*by_gap[j])) continue;
    plain_.push_back(j);
    lists[candidate_rank(*by_gap[j])].push_back(j);
  }
  for (std::size_t r = 0; r < lists.size(); ++r) {
    if (!lists[r].empty()) by_rank_.emplace_back(static_cast<std::uint8_t>(r), std::move(lists[r]));
  }
}

std::optional<std::size_t> AlignCutSearch::choose(const Limits& lim) const {
  using It = std::vector<std::size_t>::const_iterator;
  const It m0 = std::lower_bound(plain_.begin(), plain_.end(), lim.lo);
  const It m1 = std::upper_bound(plain_.begin(), plain_.end(), lim.hi);
  if (m0 >= m1) return std::nullopt;
  auto overflow = [&](std::uint64_t chars) {
    return sat_sub(sat_sub(chars, lim.prev_chars), lim.capacity) +
           sat_sub(sat_sub(lim.total, chars), lim.rest_capacity);
  };
  // First gap in [from, to) whose count is at least / above v.
  auto count_at_least = [&](It from, It to, std::uint64_t v) {
    return std::partition_point(from, to, [&](std::size_t j) { return x(j) < v; });
  };
  auto count_above = [&](It from, It to, std::uint64_t v) {
    return std::partition_point(from, to, [&](std::size_t j) { return x(j) <= v; });
  };

  // The overflow is flat on [low, high] and grows away from it.
  const std::uint64_t a = sat_add(lim.prev_chars, lim.capacity);
  const std::uint64_t b = sat_sub(lim.total, lim.rest_capacity);
  const std::uint64_t low = std::min(a, b), high = std::max(a, b);
  std::vector<std::pair<It, It>> runs;
  const It flat_begin = count_at_least(m0, m1, low);
  const It flat_end = count_above(flat_begin, m1, high);
  if (flat_begin < flat_end) {
    runs.emplace_back(flat_begin, flat_end);
  } else {
    std::optional<std::pair<It, It>> below, above;
    if (flat_begin > m0) below.emplace(count_at_least(m0, flat_begin, x(*(flat_begin - 1))), flat_begin);
    if (flat_begin < m1) above.emplace(flat_begin, count_above(flat_begin, m1, x(*flat_begin)));
    const std::uint64_t ob = below ? overflow(x(*below->first)) : std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t oa = above ? overflow(x(*above->first)) : std::numeric_limits<std::uint64_t>::max();
    if (below && ob <= oa) runs.push_back(*below);
    if (above && oa <= ob) runs.push_back(*above);
  }

  using Key = std::tuple<std::uint64_t, std::uint8_t, std::uint64_t, std::size_t>;
  std::optional<std::size_t> best;
  Key best_key{};
  auto consider = [&](std::size_t j, std::uint8_t rank) {
    Key key{overflow(x(j)), rank, deviation(x(j), lim.ideal), lim.hi - j};
    if (!best || key < best_key || (key == best_key && j < *best)) {
      best = j;
      best_key = key;
    }
  };
  for (const auto& [from, to] : runs) {
    const std::size_t first = *from, last = *(to - 1);
    for (const auto& [rank, list] : by_rank_) {
      const It r0 = std::lower_bound(list.begin(), list.end(), first);
      const It r1 = std::upper_bound(list.begin(), list.end(), last);
      if (r0 >= r1) continue;
      // Least deviation: the last gap below the ideal, or the last gap of
      // the first count at or above it (the latest is nearest hi).
      const It up = std::partition_point(r0, r1, [&](std::size_t j) { return static_cast<double>(x(j)) < lim.ideal; });
      if (up > r0) consider(*(up - 1), rank);
      if (up < r1) consider(*(count_above(up, r1, x(*up)) - 1), rank);
      break;
    }
  }
  return best;
}

std::size_t AlignCutSearch::nearest(std::size_t lo, std::size_t hi, double ideal) const {
  // Gaps lo..hi by count: the first at or above the ideal, and the earliest
  // of the counts just below it.
  std::size_t first = lo, last = hi + 1;
  while (first < last) {
    const std::size_t mid = first + (last - first) / 2;
    if (static_cast<double>(x(mid)) < ideal) {
      first = mid + 1;
    } else {
      last = mid;
    }
  }
  std::optional<std::size_t> best;
  std::uint64_t best_dev = 0;
  auto consider = [&](std::size_t g) {
    const std::uint64_t dev = deviation(x(g), ideal);
    if (!best || dev < best_dev || (dev == best_dev && g < *best)) {
      best = g;
      best_dev = dev;
    }
  };
  if (first > lo) {
    const std::uint64_t below = x(first - 1);
    std::size_t g = first - 1;
    std::size_t l = lo, r = g;  // earliest gap with this count
    while (l < r) {
      const std::size_t mid = l + (r - l) / 2;
      if (x(mid) < below) {
        l = mid + 1;
      } else {
        r = mid;
      }
    }
    consider(l);
  }
  if (first <= hi) consider(first);
  return *best;
}

std::string join_unit_range(const std::vector<LexicalUnit>& units, std::size_t a, std::size_t b) {
  std::string out;
  if (units.empty() || a >= units.size()) return out;
  const std::size_t last = std::min(b, units.size() - 1);
  for (std::size_t k = a; k <= last; ++k) append_token_text(out, units[k]);
  return out;
}

std::vector<std::string> align_to_count(std::string_view text, std::uint64_t target_count,
                                        const std::optional<SegmentationConfigInput>& config_input) {
  const std::string t(trim_white_space(text));
  if (t.empty() || target_count == 0) return {};
  const SegmentationConfig config = resolve_segmentation_config(config_input);
  const auto tokens = tokenize_translation_text(t, config.source_language);
  if (tokens.empty()) return {t};
  const auto normalized = normalize_tokens(tokens, config);
  if (normalized.empty()) return {t};
  auto units = build_lexical_units(normalized, config);
  if (units.empty()) return {t};
  const std::size_t n = units.size();
  if (target_count == 1) return {join_unit_range(units, 0, n - 1)};
  const auto candidates = find_boundary_candidates(units, config);
  if (n == 1) return {join_unit_range(units, 0, n - 1)};

  const PrefixGraphemeCounter counter(units);
  std::vector<std::uint64_t> P(n + 1, 0);
  for (std::size_t k = 0; k < n; ++k) P[k + 1] = counter.count(0, k);
  const std::uint64_t total = P[n];
  if (total == 0) return {join_unit_range(units, 0, n - 1)};

  const AlignCutSearch search(P, candidates);
  const std::uint64_t capacity = cue_capacity(config);
  const std::uint64_t T = target_count - 1;
  const std::uint64_t gaps = n - 1;
  std::vector<std::size_t> cuts;
  std::optional<std::size_t> prev;
  for (std::uint64_t h = 1; h <= T; ++h) {
    if (gaps <= T - h) break;
    const std::size_t hi = static_cast<std::size_t>(gaps - (T - h) - 1);
    const std::size_t lo = prev ? *prev + 1 : 0;
    if (hi < lo) break;
    const std::uint64_t prev_chars = prev ? P[*prev + 1] : 0;
    const double ideal = static_cast<double>(h) * static_cast<double>(total) / static_cast<double>(target_count);
    const std::uint64_t rem_cap = saturating_mul(static_cast<std::size_t>(target_count - h), capacity);
    std::optional<std::size_t> cut = search.choose({lo, hi, prev_chars, total, ideal, capacity, rem_cap});
    if (!cut) cut = search.nearest(lo, hi, ideal);
    cuts.push_back(*cut);
    prev = cut;
  }
  if (cuts.empty()) return {join_unit_range(units, 0, n - 1)};

  std::vector<std::string> pieces;
  std::size_t v = 0;
  for (std::size_t J : cuts) {
    if (v < n && v <= std::min(J, n - 1)) {
      std::string piece = join_unit_range(units, v, J);
      if (!piece.empty()) pieces.push_back(std::move(piece));
    }
    v = J + 1;
  }
  if (v <= n - 1) {
    std::string piece = join_unit_range(units, v, n - 1);
    if (!piece.empty()) pieces.push_back(std::move(piece));
  }
  return pieces;
}

Outcome align_text_to_count_command(CommandContext& ctx) {
  TL_TRY(auto text, ctx.args().required<std::string>("text"));
  TL_TRY(auto target_count, ctx.args().required<std::uint64_t>("targetCount"));
  TL_TRY(auto config, ctx.args().optional<SegmentationConfigInput>("config"));
  return ctx.run_blocking_job("align_text_to_count",
                              [text = std::move(text), target_count, config = std::move(config)]() -> Reply {
                                return Reply::value(Json(align_to_count(text, target_count, config)));
                              });
}

}  // namespace tessaline::engine
