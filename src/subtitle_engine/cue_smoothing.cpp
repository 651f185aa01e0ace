#include "subtitle_engine/cue_smoothing.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "subtitle_engine/lexical_units.hpp"
#include "subtitle_engine/unicode_text.hpp"
#include "subtitle_engine/unit_text_counter.hpp"

namespace tessaline::engine {

namespace {

constexpr double kMinGap = 0.04;
constexpr double kCloseGap = 0.2;
constexpr std::size_t kShortChars = 15;

std::string cue_text(const SubtitleCue& cue) {
  std::string out;
  for (std::size_t i = 0; i < cue.lines.size(); ++i) {
    if (i > 0) out.push_back(' ');
    out += cue.lines[i];
  }
  return out;
}

}  // namespace

double round_to_grid(double seconds) { return std::round(seconds / 0.01) * 0.01; }

std::vector<EngineCue> smooth_cues(std::vector<EngineCue> cues, const SegmentationConfig& config) {
  if (cues.size() < 2) return cues;
  const std::size_t capacity = cue_capacity(config);
  const double short_s = config.short_clause_ms / 1000.0;
  auto is_short = [&](const SubtitleCue& cue, std::size_t chars) {
    return chars < kShortChars || cue.end_time - cue.start_time < short_s;
  };

  // In place: the kept cues are moved down over the merged ones, cues[0..kept)
  // being the output so far, so that a long run needs no second list.
  std::size_t kept = 1;
  // The last output cue's text and its cluster count, kept so that a run of
  // merges counts only what each merge appends.
  std::string p_text = cue_text(cues.front().cue);
  std::size_t p_count = grapheme_count(p_text);
  bool p_merged = false;
  for (std::size_t i = 1; i < cues.size(); ++i) {
    EngineCue& c = cues[i];
    EngineCue& p = cues[kept - 1];
    std::string c_text = cue_text(c.cue);
    const std::size_t c_count = grapheme_count(c_text);
    bool merge = (is_short(p.cue, p_count) || is_short(c.cue, c_count)) && p.cue.speaker_id == c.cue.speaker_id &&
                 p.cue.clause_group_id == c.cue.clause_group_id &&
                 c.cue.start_time - p.cue.end_time < config.hard_pause_ms / 1000.0 &&
                 c.cue.end_time - p.cue.start_time <= config.max_cue_ms / 1000.0;
    std::size_t merged_count = 0;
    std::string_view joint;
    if (merge) {
      // The joint is the one the units would have had inside one cue: no
      // space between two scripts written without spaces.
      joint = needs_joining_space(p_text, c_text, c.space_before) ? " " : "";
      merged_count = grapheme_count_appended(p_text, p_count, std::string(joint) + c_text);
      merge = merged_count <= capacity;
    }
    if (merge) {
      p_text += joint;
      p_text += c_text;
      p_count = merged_count;
      p_merged = true;
      p.cue.end_time = c.cue.end_time;
      p.last_unit = std::max(p.last_unit, c.last_unit);
      continue;
    }
    // The merged line is written once, when its run of merges ends.
    if (p_merged) p.cue.lines = {p_text};
    if (kept != i) cues[kept] = std::move(c);
    ++kept;
    p_text = std::move(c_text);
    p_count = c_count;
    p_merged = false;
  }
  if (p_merged) cues[kept - 1].cue.lines = {std::move(p_text)};
  cues.erase(cues.begin() + static_cast<std::ptrdiff_t>(kept), cues.end());
  return cues;
}

std::vector<SubtitleCue> round_cue_times(std::vector<SubtitleCue> cues) {
  for (auto& cue : cues) {
    const double s = std::max(cue.start_time, 0.0);
    cue.start_time = round_to_grid(s);
    cue.end_time = round_to_grid(std::max(cue.end_time, s));
  }
  return cues;
}

std::vector<SubtitleCue> drop_empty_cues(std::vector<SubtitleCue> cues) {
  std::erase_if(cues, [](const SubtitleCue& cue) { return !(cue.end_time > cue.start_time) || cue.lines.empty(); });
  return cues;
}

std::vector<SubtitleCue> adjust_cue_timing(std::vector<SubtitleCue> cues, const SegmentationConfig& config) {
  if (cues.empty()) return cues;
  const double min_d = config.min_duration_ms / 1000.0;
  const double max_d = config.max_duration_ms / 1000.0;
  cues = round_cue_times(std::move(cues));
  const std::size_t n = cues.size();

  // Duration fitting: starts of later cues are still those of the rounding.
  for (std::size_t i = 0; i < n; ++i) {
    SubtitleCue& cue = cues[i];
    double dur = cue.end_time - cue.start_time;
    if (dur < min_d) {
      const double prev_end = i == 0 ? 0.0 : cues[i - 1].end_time;
      const double room_before = std::max(cue.start_time - prev_end - kMinGap, 0.0);
      const double room_after = i + 1 < n ? std::max(cues[i + 1].start_time - cue.end_time - kMinGap, 0.0)
                                          : std::numeric_limits<double>::infinity();
      const double half = (min_d - dur) * 0.5;
      const double after = std::min(half, room_after);
      const double before = std::min(half, room_before);
      const double before2 = std::min(before + (half - after), room_before);
      const double after2 = std::min(after + (half - before), room_after);
      cue.start_time = round_to_grid(std::max(cue.start_time - before2, 0.0));
      cue.end_time = round_to_grid(cue.end_time + after2);
      dur = cue.end_time - cue.start_time;
    }
    if (dur > max_d) cue.end_time = round_to_grid(cue.start_time + max_d);
  }

  // Gap closing within one speaker's turn.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double gap = cues[i + 1].start_time - cues[i].end_time;
    if (gap > 0 && gap < kCloseGap && cues[i].speaker_id == cues[i + 1].speaker_id) {
      cues[i].end_time = cues[i + 1].start_time;
    }
  }

  // Minimum gap; only the earlier cue's end moves.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    SubtitleCue& cue = cues[i];
    const double next_start = cues[i + 1].start_time;
    const double gap = next_start - cue.end_time;
    if (gap >= 0 && gap < kMinGap) {
      const double t = round_to_grid(next_start - kMinGap);
      if (t > cue.start_time) cue.end_time = t;
    }
    if (cue.end_time > next_start) {
      cue.end_time = round_to_grid(next_start - kMinGap);
      if (!(cue.end_time > cue.start_time)) cue.end_time = round_to_grid(cue.start_time + min_d);
    }
  }

  return drop_empty_cues(std::move(cues));
}

}  // namespace tessaline::engine
