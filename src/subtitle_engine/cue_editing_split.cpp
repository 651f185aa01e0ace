/*
 * Cuts one cue into two at a place in its text and works out the moment of the cut. The caret and
 * the duration are checked first, then an offset from the cue's start is sought from the word
 * tokens, with the caret's share of the characters as the fallback. That offset is rounded to
 * frames and kept inside the cue before either half is written. Carets count Unicode scalar
 * values, while the token timing weighs visible characters.
 */
#include "subtitle_engine/cue_editing_split.hpp"

#include <algorithm>
#include <cmath>

#include "lib/random_id.hpp"
#include "subtitle_engine/cue_editing.hpp"
#include "subtitle_engine/cue_editing_text.hpp"
#include "subtitle_engine/lexical_units.hpp"
#include "subtitle_engine/normalization.hpp"

namespace tessaline {

std::optional<double> caret_time_from_tokens(const TextElementInput& target, std::size_t caret_byte,
                                             std::optional<std::vector<engine::TimedTokenInput>> timed_tokens) {
  if (!timed_tokens || timed_tokens->empty()) return std::nullopt;
  const double start = target.start_time;
  const double end = target.end();

  const engine::SegmentationConfig config = engine::resolve_segmentation_config(std::nullopt);
  // The whole track, not only the cue's tokens: normalisation and unit
  // building look at neighbouring tokens.
  std::vector<engine::LexicalUnit> units =
      engine::build_lexical_units(engine::normalize_tokens(*timed_tokens, config), config);
  timed_tokens.reset();

  std::vector<engine::LexicalUnit> retained;
  for (auto& unit : units) {
    // Units that merely touch the cue count as overlapping, within the tolerance.
    if (unit.outer_end >= start - kCueEditEps && unit.outer_start <= end + kCueEditEps) {
      retained.push_back(std::move(unit));
    }
  }
  // The walk below adds up weights in time order, so the units must be sorted by start.
  std::stable_sort(retained.begin(), retained.end(),
                   [](const engine::LexicalUnit& a, const engine::LexicalUnit& b) { return a.start < b.start; });
  if (retained.empty()) return std::nullopt;

  const std::string_view content = target.content;
  const std::size_t visible = engine::count_visible_chars(content);
  const std::size_t before = engine::count_visible_chars(content.substr(0, caret_byte));
  // Without visible text on both sides of the caret there is no proportion to place.
  if (before >= visible || visible < 2 || before == 0) return std::nullopt;

  std::vector<double> weights;
  weights.reserve(retained.size());
  double total = 0.0;
  for (const auto& unit : retained) {
    const std::size_t shown = engine::count_visible_chars(engine::displayed_text(unit));
    // A unit that shows nothing still weighs 1, which also keeps the division by the weight below
    // from dividing by zero.
    const double weight = shown == 0 ? 1.0 : static_cast<double>(shown);
    weights.push_back(weight);
    total += weight;
  }
  if (total < 2.0) return std::nullopt;

  // The caret's share of the weight; a share that ends exactly at a unit's
  // end belongs to that unit, not to the start of the next.
  const double share = total * (static_cast<double>(before) / static_cast<double>(visible));
  double time = retained.back().end;
  double passed = 0.0;
  // Take units at 1.0 to 1.4 and 1.5 to 2.0, each of weight 5. A share of 7 passes the first and
  // lies 2/5 into the second, at 1.7; a share of 5 stops at 1.4.
  for (std::size_t k = 0; k < retained.size(); ++k) {
    const double w = weights[k];
    if (passed + w + kCueEditEps >= share) {
      const double p = std::min(w, std::max(share - passed, 0.0)) / w;
      time = retained[k].start + (retained[k].end - retained[k].start) * p;
      break;
    }
    passed += w;
  }
  // Units may reach beyond the cue, so the time is held within it.
  time = std::min(std::max(time, start), end);
  const double offset = time - start;
  if (!std::isfinite(offset)) return std::nullopt;
  return offset;
}

CueEditResult split_cue_at_caret(std::vector<TextElementInput> elements, std::string_view target_id,
                                 std::int32_t caret_index, double frame_duration,
                                 std::optional<std::vector<engine::TimedTokenInput>> timed_tokens) {
  LocatedCue located = locate_target_cue(std::move(elements), target_id);
  if (!located.index) return refuse_target(std::move(located), "cue_not_found");
  auto& list = located.sorted;
  const std::size_t i = *located.index;
  const TextElementInput& target = list[i];

  if (caret_index < 0) return refuse_target(std::move(located), "invalid_caret");
  const std::size_t chars = count_scalar_values(target.content);
  const auto caret = static_cast<std::size_t>(caret_index);
  // For five characters the caret may be 1 to 4, so that both halves get text.
  if (caret == 0 || caret >= chars) return refuse_target(std::move(located), "boundary_caret");
  const std::size_t caret_byte = *scalar_byte_offset(target.content, caret);

  const double duration = target.duration;
  const double frame = frame_duration > 0 ? frame_duration : 0.0;
  // Each half needs at least a frame: with frames of 0.04 the duration must exceed 0.080001.
  if (duration <= 2 * frame + kCueEditEps) return refuse_target(std::move(located), "insufficient_duration");

  double offset = caret_time_from_tokens(target, caret_byte, std::move(timed_tokens))
                      .value_or(static_cast<double>(caret) / static_cast<double>(chars) * duration);
  // Frames are counted from the cue's start: 1.03 with frames of 0.04 becomes 1.04. The clamp
  // follows because rounding can land on either end.
  if (frame_duration > 0) offset = std::round(offset / frame_duration) * frame_duration;
  offset = std::min(std::max(offset, frame), duration - frame);
  // Without a frame duration the clamp allows an offset of zero or the full duration, which this
  // refuses.
  if (offset <= kCueEditEps || duration - offset <= kCueEditEps) {
    return refuse_target(std::move(located), "insufficient_duration");
  }

  // Copied before the first half is shortened, since target and first are the same element.
  TextElementInput second = target;
  second.id = random_uuid_v4();
  second.content = target.content.substr(caret_byte);
  second.start_time = target.start_time + offset;
  second.duration = duration - offset;

  TextElementInput& first = list[i];
  first.content.resize(caret_byte);
  first.duration = offset;

  // The second half becomes the selection; its id is read before the element is moved into the
  // list.
  std::string selection = second.id;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(second));
  return CueEditResult{true, std::move(list), std::move(selection), std::nullopt};
}

}  // namespace tessaline
