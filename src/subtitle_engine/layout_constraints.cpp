/*
 * Re-breaks a cue whose single line is too long, working from the range of units it was built from
 * and not from its text. apply_layout_constraints first tries the whole range as one cue; failing
 * that, it takes the longest run that fits, again and again, until the range is used up. Both
 * attempts go through LineFiller, which asks the counter for sizes by unit index, so the counter
 * and the unit list passed in must match. Pieces of a split cue copy its clause group and sentence
 * fields, while their speaker and times come from the units.
 */
#include "subtitle_engine/layout_constraints.hpp"

#include <algorithm>

#include "subtitle_engine/lexical_units.hpp"
#include "subtitle_engine/unicode_text.hpp"

namespace tessaline::engine {

namespace {

// Both ends are unit indices and both are included, so a range holds at least one unit.
struct LineRange {
  std::size_t first;
  std::size_t last;
};

// The greedy line filler, one unit at a time, so that the longest run that
// fits is found in one pass: the fill of a run is the fill of its prefix.
class LineFiller {
 public:
  LineFiller(const UnitTextCounter& counter, std::size_t max_lines, std::size_t max_chars)
      : counter_(counter), max_lines_(max_lines), max_chars_(max_chars) {}

  // Adds unit k (the unit after the last one added); false when it does not fit.
  bool add(std::size_t k) {
    // A current line that counts nothing is not closed: it stretches to take in unit k and keeps
    // its first unit, so units without countable text stay at the head of the line. Only k needs
    // measuring here.
    if (!current_ || counter_.count(current_->first, current_->last) == 0) {
      if (counter_.count(k, k) > max_chars_) return false;
      current_ = LineRange{current_ ? current_->first : k, k};
      return true;
    }
    if (counter_.count(current_->first, k) > max_chars_) {
      // A refusal changes no state, so lines() still gives the run up to k - 1, which the
      // splitting loop in apply_layout_constraints depends on. With a limit of 10, a line counting
      // 7 that would count 13 with k is closed and k opens the next, provided a line is left and k
      // alone counts 10 or less.
      if (finished_.size() + 1 >= max_lines_ || counter_.count(k, k) > max_chars_) return false;
      finished_.push_back(*current_);
      current_ = LineRange{k, k};
      return true;
    }
    current_->last = k;
    return true;
  }

  std::vector<std::string> lines(const std::vector<LexicalUnit>& units) const {
    std::vector<LineRange> ranges = finished_;
    // The open line is left out when it counts nothing, so a run without countable text gives an
    // empty list and not a blank line.
    if (current_ && counter_.count(current_->first, current_->last) > 0) ranges.push_back(*current_);
    std::vector<std::string> out;
    out.reserve(ranges.size());
    for (const auto& r : ranges) {
      std::string line;
      for (std::size_t k = r.first; k <= r.last; ++k) append_token_text(line, units[k]);
      out.push_back(std::move(line));
    }
    return out;
  }

 private:
  const UnitTextCounter& counter_;
  std::size_t max_lines_;
  std::size_t max_chars_;
  std::vector<LineRange> finished_;
  std::optional<LineRange> current_;
};

SubtitleCue chunk_cue(const SubtitleCue& parent, const std::vector<LexicalUnit>& units, std::size_t first,
                      std::size_t last, std::vector<std::string> lines) {
  SubtitleCue out;
  out.lines = std::move(lines);
  // Units without text, such as lone punctuation, do not set the times: the cue runs from the
  // first unit with text to the last. When none has text, the ends of the run are used.
  std::optional<std::size_t> first_word, last_word;
  for (std::size_t k = first; k <= last; ++k) {
    if (units[k].text().empty()) continue;
    if (!first_word) first_word = k;
    last_word = k;
  }
  out.start_time = units[first_word.value_or(first)].start;
  out.end_time = units[last_word.value_or(last)].end;
  out.speaker_id = units[first].speaker();
  out.clause_group_id = parent.clause_group_id;
  out.sentence_index = parent.sentence_index;
  out.clause_group_index = parent.clause_group_index;
  return out;
}

// Cuts a unit that fits on no line into lines of at most `max_chars` clusters,
// `max_lines` of them to a cue, sharing its time out by byte offset.
void cut_overlong_unit(const SubtitleCue& parent, const LexicalUnit& unit, std::size_t max_lines, std::size_t max_chars,
                       std::vector<SubtitleCue>& out) {
  const std::string text = displayed_text(unit);
  const std::vector<std::size_t> bounds = grapheme_boundaries(text);
  const double length = text.empty() ? 1.0 : static_cast<double>(text.size());
  const double s = unit.start;
  const double e = unit.end;
  const std::size_t clusters = bounds.size() - 1;
  // With a limit of zero the cut would never advance and the outer loop would not end, so both
  // limits are raised to at least one.
  max_lines = std::max<std::size_t>(max_lines, 1);
  max_chars = std::max<std::size_t>(max_chars, 1);
  std::size_t piece_start = 0;
  while (piece_start < clusters) {
    SubtitleCue cue;
    std::size_t piece_end = piece_start;
    while (piece_end < clusters && cue.lines.size() < max_lines) {
      const std::size_t line_end = piece_end + std::min(max_chars, clusters - piece_end);
      cue.lines.push_back(text.substr(bounds[piece_end], bounds[line_end] - bounds[piece_end]));
      piece_end = line_end;
    }
    const std::size_t a = bounds[piece_start];
    const std::size_t b = bounds[piece_end];
    // For 50 one-byte clusters from 10.0 s to 15.0 s, at 20 to a line and two lines, the first cue
    // covers bytes 0 to 40 and ends at 14.0; the second starts there and ends at 15.0.
    cue.start_time = s + (static_cast<double>(a) / length) * (e - s);
    cue.end_time = s + (static_cast<double>(b) / length) * (e - s);
    cue.speaker_id = unit.speaker();
    cue.clause_group_id = parent.clause_group_id;
    cue.sentence_index = parent.sentence_index;
    cue.clause_group_index = parent.clause_group_index;
    out.push_back(std::move(cue));
    piece_start = piece_end;
  }
}

}  // namespace

std::optional<std::vector<std::string>> break_into_lines(const std::vector<LexicalUnit>& units,
                                                         const UnitTextCounter& counter, std::size_t first,
                                                         std::size_t last, std::size_t max_lines,
                                                         std::size_t max_chars_per_line) {
  if (last < first || first >= units.size()) return std::nullopt;
  LineFiller filler(counter, max_lines, max_chars_per_line);
  // A last index past the list is cut short at its end, but one refused unit rejects the whole
  // range: the caller gets no partial lines.
  for (std::size_t k = first; k <= last && k < units.size(); ++k) {
    if (!filler.add(k)) return std::nullopt;
  }
  return filler.lines(units);
}

// A false result also promises that first_unit is a real index, so the unit list is not empty;
// apply_layout_constraints relies on this when it computes units.size() - 1.
bool keeps_its_lines(const EngineCue& item, std::size_t unit_count, const SegmentationConfig& config) {
  const SubtitleCue& cue = item.cue;
  return cue.lines.size() != 1 || grapheme_count(cue.lines.front()) <= config.max_chars_per_line ||
         item.first_unit >= unit_count || item.last_unit < item.first_unit;
}

std::vector<SubtitleCue> cues_as_laid_out(std::vector<EngineCue> cues) {
  std::vector<SubtitleCue> out;
  out.reserve(cues.size());
  for (auto& item : cues) out.push_back(std::move(item.cue));
  return out;
}

std::vector<SubtitleCue> apply_layout_constraints(std::vector<EngineCue> cues, const std::vector<LexicalUnit>& units,
                                                  const SegmentationConfig& config, const UnitTextCounter& counter) {
  std::vector<SubtitleCue> out;
  out.reserve(cues.size());
  for (auto& item : cues) {
    SubtitleCue& cue = item.cue;
    if (keeps_its_lines(item, units.size(), config)) {
      out.push_back(std::move(cue));
      continue;
    }
    const std::size_t first = item.first_unit;
    const std::size_t last = std::min<std::size_t>(item.last_unit, units.size() - 1);
    if (auto lines = break_into_lines(units, counter, first, last, config.max_lines, config.max_chars_per_line)) {
      cue.lines = std::move(*lines);
      out.push_back(std::move(cue));
      continue;
    }
    // The cue has not been moved from on this path, so it can still serve as the parent of the
    // pieces.
    std::size_t l = first;
    while (l <= last) {
      LineFiller filler(counter, config.max_lines, config.max_chars_per_line);
      std::size_t r = l;
      while (r <= last && filler.add(r)) ++r;
      // Not even one unit went in, so unit l is wider than a line. It is cut into cues of its own,
      // or gets no cue when split_overlong_units is off; either way l must move on or the loop
      // would stay here.
      if (r == l) {
        if (config.split_overlong_units) {
          cut_overlong_unit(cue, units[l], config.max_lines, config.max_chars_per_line, out);
        }
        l += 1;
        continue;
      }
      // r is the first refused unit or one past last, so the chunk ends at r - 1 and the next
      // starts at r with an empty filler.
      out.push_back(chunk_cue(cue, units, l, r - 1, filler.lines(units)));
      l = r;
    }
  }
  return out;
}

}  // namespace tessaline::engine
