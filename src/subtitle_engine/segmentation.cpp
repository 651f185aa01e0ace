/*
 * Runs the stages one after another, each turning earlier records into the next kind: tokens,
 * lexical units, boundary candidates, sentences, clause groups, cues, then laid-out and timed
 * cues. The command checks the token count and hands the work to a blocking job. Token and unit
 * lists are taken by value so they can be freed midway, which makes the order of the frees as
 * binding as the order of the stages.
 */
#include "subtitle_engine/segmentation.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "subtitle_engine/boundary_candidates.hpp"
#include "subtitle_engine/clause_grouping.hpp"
#include "subtitle_engine/clause_segmentation.hpp"
#include "subtitle_engine/cue_resolution.hpp"
#include "subtitle_engine/cue_smoothing.hpp"
#include "subtitle_engine/layout_constraints.hpp"
#include "subtitle_engine/lexical_units.hpp"
#include "subtitle_engine/normalization.hpp"
#include "subtitle_engine/sentence_reconstruction.hpp"
#include "subtitle_engine/unit_text_counter.hpp"

namespace tessaline::engine {

std::vector<SubtitleCue> segment_timed_tokens(std::vector<TimedTokenInput> tokens,
                                              const std::optional<SegmentationConfigInput>& config_input) {
  const SegmentationConfig config = resolve_segmentation_config(config_input);
  std::vector<NormalizedToken> normalized = normalize_tokens(tokens, config);
  // Swapping with a temporary gives up the list's memory at once; clear() would keep the capacity.
  std::vector<TimedTokenInput>().swap(tokens);
  if (normalized.empty()) return {};
  std::vector<LexicalUnit> units = build_lexical_units(normalized, config);
  std::vector<NormalizedToken>().swap(normalized);
  return segment_lexical_units(std::move(units), config);
}

std::vector<SubtitleCue> segment_lexical_units(std::vector<LexicalUnit> units, const SegmentationConfig& config) {
  if (units.empty()) return {};
  // Each stage's records go as soon as no later stage reads them: on a long
  // text they are several bytes per word each.
  std::vector<BoundaryCandidate> candidates = find_boundary_candidates(units, config);
  std::vector<ClauseGroup> groups;
  {
    // Scoped so the sentences are gone before cue resolution, which needs only the groups.
    const auto sentences = reconstruct_sentences(units, candidates);
    groups = group_clauses(units, segment_clauses(sentences, candidates), config);
  }
  // One counter serves resolution and layout: both measure the smoothed units.
  std::optional<PrefixGraphemeCounter> counter(std::in_place, units);
  std::vector<EngineCue> cues;
  {
    const UnitSpan span(units, candidates, *counter);
    // resolve_cues runs with this list already empty, so UnitSpan has to take what it needs from
    // the candidates while it is constructed.
    std::vector<BoundaryCandidate>().swap(candidates);
    cues = resolve_cues(span, groups, config);
  }
  std::vector<ClauseGroup>().swap(groups);
  cues = smooth_cues(std::move(cues), config);
  const std::size_t unit_count = units.size();
  // An empty cue list passes this test too, while a single failing cue sends the whole list
  // through layout.
  if (std::all_of(cues.begin(), cues.end(),
                  [&](const EngineCue& cue) { return keeps_its_lines(cue, unit_count, config); })) {
    // Layout would read no unit: they go before the laid-out list takes their room.
    counter.reset();
    std::vector<LexicalUnit>().swap(units);
    return adjust_cue_timing(cues_as_laid_out(std::move(cues)), config);
  }
  auto laid_out = apply_layout_constraints(std::move(cues), units, config, *counter);
  return adjust_cue_timing(std::move(laid_out), config);
}

Outcome build_subtitle_blocks_command(CommandContext& ctx) {
  TL_TRY(auto tokens, ctx.args().required<std::vector<TimedTokenInput>>("tokens"));
  TL_TRY(auto config, ctx.args().optional<SegmentationConfigInput>("config"));
  if (tokens.size() > kMaxSubtitleTokens) return fail("Subtitle token payload exceeds limit");
  // The closure is mutable so the job can move its tokens on; in a const one the move would
  // quietly copy up to 50000 of them.
  return ctx.run_blocking_job(
      "Subtitle segmentation", [tokens = std::move(tokens), config = std::move(config)]() mutable -> Reply {
        return Reply::json_text(subtitle_cues_to_json_text(segment_timed_tokens(std::move(tokens), config)));
      });
}

}  // namespace tessaline::engine
