/*
 * Turns normalised tokens into lexical units in passes whose order matters. UnitAttacher runs
 * first, holding back one open unit and at most one opening bracket until later tokens show where
 * they belong. finish_lexical_units then rebuilds the list by merging, splitting and joining
 * units, and marks spaces last, once the final neighbours are known. A unit carries two spans:
 * start and end for its word, outer_start and outer_end for the word with its punctuation. The
 * text functions at the end turn units back into displayed text, which leaves pause marks out.
 */
#include "subtitle_engine/lexical_units.hpp"

#include <algorithm>

#include "subtitle_engine/normalization.hpp"
#include "subtitle_engine/unicode_text.hpp"

namespace tessaline::engine {
namespace {

// Byte offsets into the segmented text, with end one past the last byte.
struct Segment {
  std::size_t begin;
  std::size_t end;
};

// The word segments of a text, leaving out those that are only whitespace.
std::vector<Segment> word_segments(std::string_view text) {
  std::vector<Segment> out;
  auto bounds = word_boundaries(text);
  for (std::size_t i = 1; i < bounds.size(); ++i) {
    std::string_view piece = text.substr(bounds[i - 1], bounds[i] - bounds[i - 1]);
    if (!trim_white_space(piece).empty()) out.push_back({bounds[i - 1], bounds[i]});
  }
  return out;
}

// Pause marks are kept apart from trailing punctuation because append_token_text and
// displayed_text show only the latter. New marks go after those already there. The parts are
// views, so `joined` has to live until set_texts has run.
void attach_punctuation(LexicalUnit& unit, const NormalizedToken& token) {
  auto parts = unit.texts();
  const std::string_view marks = token.is_pause_mark ? parts.pause_marks : parts.trailing;
  std::string joined;
  joined.reserve(marks.size() + token.text.size());
  joined.append(marks).append(token.text);
  (token.is_pause_mark ? parts.pause_marks : parts.trailing) = joined;
  unit.set_texts(parts);
}

// A unit with the token's speaker and times and no text yet.
LexicalUnit timed_unit(const NormalizedToken& token) {
  LexicalUnit unit;
  if (token.speaker) unit.set_speaker(std::string_view(*token.speaker));
  // Both spans start out equal; punctuation attached later widens only the outer one.
  unit.start = unit.outer_start = token.start;
  unit.end = unit.outer_end = token.end;
  return unit;
}

LexicalUnit word_unit(const NormalizedToken& token) {
  LexicalUnit unit = timed_unit(token);
  unit.set_text(token.text);
  return unit;
}

// An opening bracket with no word after it stands alone.
LexicalUnit bracket_unit(const NormalizedToken& token) {
  LexicalUnit unit = timed_unit(token);
  unit.set_leading_punctuation(token.text);
  return unit;
}

bool has_no_space_char(std::string_view text) {
  bool found = false;
  // The callback returns false to stop the walk, so the scan ends at the first match.
  for_each_char(text, [&](const DecodedChar& c) { return !(found = is_no_space_char(c.value)); });
  return found;
}

bool is_single_no_space_char(std::string_view text) {
  if (text.empty()) return false;
  DecodedChar c = decode_char_at(text, 0);
  // The first character must fill the whole text, so a base character followed by a separate
  // combining mark does not qualify.
  return c.length == text.size() && is_no_space_char(c.value);
}

// Pass 2: runs of one-character units of no-space scripts (recognisers often
// send Chinese a character at a time) become dictionary words.
std::vector<LexicalUnit> merge_single_char_runs(std::vector<LexicalUnit> units, const SegmentationConfig& config) {
  std::vector<LexicalUnit> out;
  out.reserve(units.size());
  std::size_t k = 0;
  while (k < units.size()) {
    std::size_t end = k + 1;
    if (is_single_no_space_char(units[k].text())) {
      while (end < units.size()) {
        const LexicalUnit& v = units[end];
        const LexicalUnit& before = units[end - 1];
        // A run stops at a change of speaker, at punctuation or a pause mark between two units, or
        // at a pause. With hard_pause_ms at 500, a gap of 0.4 s continues the run and one of 0.5 s
        // ends it; the negated comparison also ends it when the gap is not a number. So only the
        // first unit can bring leading punctuation and only the last trailing marks.
        if (!is_single_no_space_char(v.text()) || v.speaker() != units[k].speaker() ||
            !v.leading_punctuation().empty() || !before.trailing_punctuation().empty() ||
            !before.pause_marks().empty() || !((v.start - before.end) * 1000.0 < config.hard_pause_ms)) {
          break;
        }
        ++end;
      }
    }
    if (end - k < 2) {
      out.push_back(std::move(units[k]));
      ++k;
      continue;
    }

    std::string joined;
    std::vector<std::size_t> offsets;  // byte offset of each run unit in `joined`
    for (std::size_t r = k; r < end; ++r) {
      offsets.push_back(joined.size());
      joined += units[r].text();
    }
    auto segments = word_segments(joined);
    // Some whitespace, such as the ideographic space, counts as a no-space character, so a run can
    // consist of nothing but whitespace. Its units are then passed on unchanged.
    if (segments.empty()) {
      for (std::size_t r = k; r < end; ++r) out.push_back(std::move(units[r]));
      k = end;
      continue;
    }
    // Finds the unit that supplied a byte of `joined`: the last one whose offset is not beyond it.
    // With three-byte characters the offsets are 0, 3 and 6, so a word over bytes 3 to 9 starts in
    // unit k + 1 and, looked up by its last byte 8, ends in unit k + 2. Looking up the exclusive
    // end instead would name the unit after the word.
    auto holder = [&](std::size_t byte) {
      auto it = std::upper_bound(offsets.begin(), offsets.end(), byte);
      return k + static_cast<std::size_t>(it - offsets.begin()) - 1;
    };
    const LexicalUnit& first = units[k];
    const LexicalUnit& last = units[end - 1];
    for (std::size_t s = 0; s < segments.size(); ++s) {
      const bool is_first = s == 0;
      const bool is_last = s + 1 == segments.size();
      const LexicalUnit& head = units[holder(segments[s].begin)];
      const LexicalUnit& tail = units[holder(segments[s].end - 1)];
      LexicalUnit unit;
      UnitTexts::Parts parts;
      parts.text = std::string_view(joined).substr(segments[s].begin, segments[s].end - segments[s].begin);
      // Punctuation at the outer edges of the run goes to the first and last words.
      if (is_first) parts.leading = first.leading_punctuation();
      if (is_last) {
        parts.trailing = last.trailing_punctuation();
        parts.pause_marks = last.pause_marks();
      }
      unit.set_texts(parts);
      unit.set_speaker(first.speaker());
      unit.start = head.start;
      unit.end = tail.end;
      // The edge words take the outer times of the run's own end units, so the span of their
      // punctuation is kept even when a whitespace segment was dropped there.
      unit.outer_start = is_first ? first.outer_start : head.outer_start;
      unit.outer_end = is_last ? last.outer_end : tail.outer_end;
      out.push_back(std::move(unit));
    }
    k = end;
  }
  return out;
}

bool same_speaker(const LexicalUnit& a, const LexicalUnit& b) { return a.speaker() == b.speaker(); }

// Pass 4: Thai word pairs the recogniser splits apart.
std::vector<LexicalUnit> join_thai_pairs(std::vector<LexicalUnit> units) {
  std::vector<LexicalUnit> out;
  out.reserve(units.size());
  std::size_t k = 0;
  while (k < units.size()) {
    if (k + 1 < units.size()) {
      LexicalUnit& a = units[k];
      const LexicalUnit& b = units[k + 1];
      // Punctuation between the two words or a change of speaker keeps them apart; the length of
      // the gap plays no part.
      if (is_thai_compound_pair(a.text(), b.text()) && a.trailing_punctuation().empty() &&
          b.leading_punctuation().empty() && same_speaker(a, b)) {
        LexicalUnit merged = std::move(a);
        auto parts = merged.texts();
        // The two texts are joined without a space in a string of their own, which must outlive
        // the view that parts.text takes of it.
        const std::string text = std::string(parts.text) + std::string(b.text());
        parts.text = text;
        parts.trailing = b.trailing_punctuation();
        parts.pause_marks = b.pause_marks();
        merged.set_texts(parts);
        merged.end = b.end;
        merged.outer_end = b.outer_end;
        out.push_back(std::move(merged));
        // Both units are used up, so a joined pair is not tested again with the word that follows.
        k += 2;
        continue;
      }
    }
    out.push_back(std::move(units[k]));
    ++k;
  }
  return out;
}

}  // namespace

// Empty text gives false, and one character of another kind is enough to end the walk with false.
bool is_only_opening_brackets(std::string_view text) {
  if (text.empty()) return false;
  bool all = true;
  for_each_char(text, [&](const DecodedChar& c) { return all = is_opening_bracket(c.value); });
  return all;
}

bool is_thai_compound_pair(std::string_view first, std::string_view second) {
  struct Pair {
    std::string_view first;
    std::string_view second;
  };
  static constexpr Pair kPairs[] = {
      {"นะ", "คะ"},  {"นะ", "ค่ะ"},  {"นะ", "ครับ"}, {"ใช่", "มั้ย"},
      {"ใช่", "ไหม"}, {"ได้", "ไหม"}, {"หรือ", "ยัง"}, {"หรือ", "เปล่า"},
  };
  for (const auto& p : kPairs) {
    // Order counts and both texts must match in full; callers pass the bare word text, without
    // attached punctuation.
    if (p.first == first && p.second == second) return true;
  }
  return false;
}

std::vector<LexicalUnit> split_no_space_unit(const LexicalUnit& unit) {
  const std::string_view text = unit.text();
  // Text under three clusters, or with fewer than two word segments, comes back as a single
  // unchanged copy.
  if (!has_no_space_char(text) || grapheme_count(text) < 3) return {unit};
  auto segments = word_segments(text);
  if (segments.size() < 2) return {unit};

  const double length = text.empty() ? 1.0 : static_cast<double>(text.size());
  const double span = unit.end - unit.start;
  std::vector<LexicalUnit> out;
  out.reserve(segments.size());
  for (std::size_t s = 0; s < segments.size(); ++s) {
    const bool is_first = s == 0;
    const bool is_last = s + 1 == segments.size();
    LexicalUnit piece;
    UnitTexts::Parts parts;
    parts.text = text.substr(segments[s].begin, segments[s].end - segments[s].begin);
    piece.set_speaker(unit.speaker());
    // Time is shared by bytes, not characters. For 12 bytes lasting from 2.0 s to 4.0 s, a word
    // over bytes 6 to 12 gets 3.0 s to 4.0 s. A whitespace segment left out still uses up its
    // share, which remains as a gap between the pieces.
    piece.start = unit.start + (static_cast<double>(segments[s].begin) / length) * span;
    piece.end = unit.start + (static_cast<double>(segments[s].end) / length) * span;
    if (is_first) {
      parts.leading = unit.leading_punctuation();
      piece.set_space_before(unit.space_before());
    }
    if (is_last) {
      parts.trailing = unit.trailing_punctuation();
      parts.pause_marks = unit.pause_marks();
    }
    piece.set_texts(parts);
    // Only the edge pieces carry the unit's punctuation, so only they take its outer times;
    // elsewhere the outer span equals the word's own.
    piece.outer_start = is_first ? unit.outer_start : piece.start;
    piece.outer_end = is_last ? unit.outer_end : piece.end;
    out.push_back(std::move(piece));
  }
  return out;
}

// Pass 1: closing punctuation joins the word before it, opening brackets the
// word after. A word takes the closing marks that follow it (its outer end
// becomes theirs); a mark after a unit that is not a word only stretches it.
void UnitAttacher::add(const NormalizedToken& token) {
  // A waiting bracket is settled before the new token is looked at. For "(", "hello", ")" the word
  // takes "(" as leading punctuation and the bracket's start as outer start; the next call then
  // appends ")" as trailing punctuation, giving one unit.
  if (pending_bracket_) {
    NormalizedToken bracket = std::move(*pending_bracket_);
    // Moving the token out leaves the optional engaged, so it must be reset or the bracket would
    // be used again.
    pending_bracket_.reset();
    if (!token.is_punctuation) {
      LexicalUnit unit = word_unit(token);
      unit.set_leading_punctuation(bracket.text);
      unit.outer_start = std::min(bracket.start, unit.start);
      begin(std::move(unit));
      taking_trailing_ = true;
      return;
    }
    // No word followed, so the bracket becomes a unit of its own, and the current token is then
    // handled below as usual.
    begin(bracket_unit(bracket));
    taking_trailing_ = false;
  }
  const bool opening = token.is_punctuation && is_only_opening_brackets(token.text);
  if (taking_trailing_ && token.is_punctuation && !opening) {
    // taking_trailing_ is set only right after begin() has filled last_, and is cleared when an
    // opening bracket arrives, so last_ holds a word here.
    LexicalUnit& unit = *last_;
    attach_punctuation(unit, token);
    unit.outer_end = token.end;
    return;
  }
  taking_trailing_ = false;
  if (!token.is_punctuation) {
    begin(word_unit(token));
    taking_trailing_ = true;
  } else if (opening) {
    // The previous unit stays open in last_ while the bracket waits; begin() closes it once the
    // next token or finish() decides the bracket's fate.
    pending_bracket_ = token;
  } else if (last_) {
    LexicalUnit& last = *last_;
    attach_punctuation(last, token);
    // Unlike a word's closing mark, which sets the outer end outright, a mark here can only move
    // it later.
    last.outer_end = std::max(last.outer_end, token.end);
  } else {
    // Punctuation with nothing before it forms a unit with empty text, and further marks can still
    // join it through the branch above.
    LexicalUnit unit = timed_unit(token);
    attach_punctuation(unit, token);
    begin(std::move(unit));
  }
}

void UnitAttacher::begin(LexicalUnit unit) {
  // The old unit has to leave before last_ is overwritten, which also keeps units going out in
  // token order.
  close_last();
  last_ = std::move(unit);
}

void UnitAttacher::close_last() {
  if (!last_) return;
  if (sink_) {
    sink_(std::move(*last_));
  } else {
    units_.push_back(std::move(*last_));
  }
  // The moved-from unit would still count as present, so without this reset the next close would
  // send it a second time.
  last_.reset();
}

std::vector<LexicalUnit> UnitAttacher::finish() && {
  // begin() sends the previous unit on first, so a final bracket comes after it; close_last() then
  // sends the bracket itself.
  if (pending_bracket_) begin(bracket_unit(*pending_bracket_));
  pending_bracket_.reset();
  close_last();
  return std::move(units_);
}

std::vector<LexicalUnit> build_lexical_units(const std::vector<NormalizedToken>& tokens,
                                             const SegmentationConfig& config) {
  UnitAttacher attacher;
  attacher.reserve(tokens.size());
  for (const auto& token : tokens) attacher.add(token);
  return finish_lexical_units(std::move(attacher).finish(), config);
}

std::vector<LexicalUnit> finish_lexical_units(std::vector<LexicalUnit> units, const SegmentationConfig& config) {
  // Passes 2 and 3 only concern text of scripts written without spaces.
  const bool any_no_space =
      std::any_of(units.begin(), units.end(), [](const LexicalUnit& u) { return has_no_space_char(u.text()); });
  if (any_no_space) {
    // Merging comes before splitting because a one-character unit is too short for the splitting
    // pass to work on.
    if (units.size() > 1) units = merge_single_char_runs(std::move(units), config);
    std::vector<LexicalUnit> split;
    split.reserve(units.size());
    for (auto& unit : units) {
      if (!has_no_space_char(unit.text())) {
        split.push_back(std::move(unit));
        continue;
      }
      auto pieces = split_no_space_unit(unit);
      for (auto& piece : pieces) split.push_back(std::move(piece));
    }
    units = std::move(split);
  }

  // This runs after splitting, so words just cut from a longer Thai unit can also form pairs.
  if (units.size() > 1 && language_has_prefix(config.source_language, "th")) units = join_thai_pairs(std::move(units));
  if (units.size() > 1) {
    for (std::size_t i = 1; i < units.size(); ++i) {
      // Done last because splitting moves pause marks to the final piece: the space belongs before
      // whichever unit now follows them.
      if (!units[i - 1].pause_marks().empty()) units[i].set_space_before(true);
    }
  }
  return units;
}

void append_token_text(std::string& buffer, const LexicalUnit& unit) { append_token_text(buffer, unit.unit_texts()); }

void append_token_text(std::string& buffer, const UnitTexts& unit) {
  const auto parts = unit.parts();
  // A unit without word text is appended with no space before it, so lone punctuation sits
  // directly against the preceding text.
  if (parts.text.empty()) {
    buffer += parts.leading;
    buffer += parts.trailing;
    return;
  }
  if (!buffer.empty() &&
      needs_joining_space(buffer, parts.leading.empty() ? parts.text : parts.leading, unit.space_before())) {
    buffer += ' ';
  }
  buffer += parts.leading;
  buffer += parts.text;
  buffer += parts.trailing;
}

std::string displayed_text(const LexicalUnit& unit) {
  const auto parts = unit.texts();
  std::string text(parts.leading);
  text += parts.text;
  text += parts.trailing;
  return text;
}

bool needs_joining_space(std::string_view before, std::string_view after, bool space_before) {
  // The ideographic full stop U+3002 lies in the no-space ranges, so "Hello" after it gets no
  // space unless space_before is set.
  return space_before || (!is_no_space_char(last_char(before)) && !is_no_space_char(first_char(after)));
}

}  // namespace tessaline::engine
