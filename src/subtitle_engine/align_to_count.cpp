#include "subtitle_engine/align_to_count.hpp"

#include <algorithm>
#include <cmath>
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

}  // namespace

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

  const UnitSpan span(units, candidates, counter);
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
    std::optional<std::size_t> cut;
    std::tuple<std::uint64_t, std::uint8_t, std::uint64_t, std::size_t> best_key{};
    for (std::size_t j = lo; j <= hi; ++j) {
      if (span.candidate(j) == nullptr || span.hard(j)) continue;
      const std::uint64_t overflow = sat_sub(sat_sub(P[j + 1], prev_chars), capacity) +
                                     sat_sub(sat_sub(total, P[j + 1]), rem_cap);
      std::tuple<std::uint64_t, std::uint8_t, std::uint64_t, std::size_t> key{overflow, span.rank(j),
                                                                               deviation(P[j + 1], ideal), hi - j};
      if (!cut || key < best_key) {
        cut = j;
        best_key = key;
      }
    }
    if (!cut) {
      std::uint64_t best_dev = 0;
      for (std::size_t g = lo; g <= hi; ++g) {
        const std::uint64_t dev = deviation(P[g + 1], ideal);
        if (!cut || dev < best_dev) {
          cut = g;
          best_dev = dev;
        }
      }
    }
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
