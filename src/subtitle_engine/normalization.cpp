#include "subtitle_engine/normalization.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "subtitle_engine/unicode_text.hpp"

namespace tessaline::engine {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

constexpr Range kNoSpaceRanges[] = {
    {0x0E00, 0x0EFF}, {0x0F00, 0x0FFF}, {0x1000, 0x109F}, {0x1780, 0x17FF}, {0x1950, 0x197F}, {0x19E0, 0x19FF},
    {0x1A20, 0x1AAF}, {0x1B00, 0x1B7F}, {0x2E80, 0x2EFF}, {0x2F00, 0x2FDF}, {0x3000, 0x303F}, {0x3040, 0x309F},
    {0x30A0, 0x30FF}, {0x31F0, 0x31FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xA980, 0xA9DF},
    {0xA9E0, 0xA9FF}, {0xAA60, 0xAA7F}, {0xF900, 0xFAFF}, {0xFF65, 0xFF9F},
};

constexpr char32_t kOpeningBrackets[] = {0x0028, 0x005B, 0x007B, 0x00AB, 0x2018,
                                         0x201C, 0xFF08, 0x300C, 0x300E, 0x3010};

constexpr char32_t kClosingMarks[] = {
    0x0021, 0x0022, 0x0027, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D,
    0x007D, 0x00BB, 0x061F, 0x0964, 0x2013, 0x2014, 0x2019, 0x201D, 0x2026, 0x3001,
    0x3002, 0x300D, 0x300F, 0x3011, 0xFF01, 0xFF09, 0xFF0C, 0xFF1A, 0xFF1B, 0xFF1F,
};

// The word-duration cap: a word may last this long per visible character,
// plus an allowance, and never less than the floor, all in milliseconds.
constexpr double kNoSpaceCharMs = 350.0;
constexpr double kSpacedCharMs = 120.0;
constexpr double kWordAllowanceMs = 200.0;
constexpr double kWordFloorMs = 1500.0;

bool finite(double v) { return std::isfinite(v); }
bool is_word_or_punctuation(const TimedTokenInput& t) { return t.type == "word" || t.type == "punctuation"; }

std::optional<std::string> trimmed_speaker(const std::optional<std::string>& speaker) {
  if (!speaker) return std::nullopt;
  std::string_view t = trim_white_space(*speaker);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

// Thai spaces become pause marks by how long the speech ran since the last full stop.
struct ThaiClock {
  double clock_ms = 0.0;
  std::optional<double> previous_end;

  void advance_by_token(double start, double end) {
    if (previous_end) {
      clock_ms += std::max(end - *previous_end, 0.0) * 1000.0;
    } else {
      clock_ms = (end - start) * 1000.0;
    }
    previous_end = end;
  }
};

// For every token, the start of the nearest later word or punctuation token
// with a finite start, whatever becomes of that token.
std::vector<std::optional<double>> next_word_starts(const std::vector<TimedTokenInput>& tokens) {
  std::vector<std::optional<double>> next_start(tokens.size());
  std::optional<double> nearest;
  for (std::size_t i = tokens.size(); i-- > 0;) {
    next_start[i] = nearest;
    const auto& t = tokens[i];
    if (is_word_or_punctuation(t) && finite(t.start)) nearest = std::max(t.start, 0.0);
  }
  return next_start;
}

// A Thai space token as a pause mark: a full stop after a long pause or a
// long stretch of speech, a comma-like mark otherwise. None for a token that
// carries text or has no finite times.
std::optional<NormalizedToken> thai_pause_mark(const TimedTokenInput& token, const SegmentationConfig& config,
                                               ThaiClock& clock) {
  if (!trim_white_space(token.token).empty()) return std::nullopt;
  if (!finite(token.start) || !finite(token.end)) return std::nullopt;
  const double start = std::max(token.start, 0.0);
  const double pause = clock.previous_end ? std::max(start - *clock.previous_end, 0.0) * 1000.0 : 0.0;
  std::string mark;
  if (pause >= config.soft_pause_ms) {
    mark = "。";
    clock.clock_ms = 0.0;
  } else {
    clock.clock_ms += pause;
    if (clock.clock_ms >= config.short_clause_ms) {
      mark = "。";
      clock.clock_ms = 0.0;
    } else {
      mark = "、";
    }
  }
  const double end = std::max(token.end, start);
  clock.previous_end = end;
  return NormalizedToken{.text = std::move(mark),
                         .speaker = trimmed_speaker(token.speaker_id),
                         .start = start,
                         .end = end,
                         .is_punctuation = true,
                         .is_pause_mark = true};
}

// The end of a word cut back to a plausible duration for its length and to
// the next word's start when that lies inside it.
double capped_word_end(std::string_view text, double start, double end, std::optional<double> next_start,
                       double max_word_duration_ms) {
  std::size_t chars = count_visible_chars(text);
  if (chars == 0) chars = 1;
  const double per_char = is_no_space_char(first_char(text)) ? kNoSpaceCharMs : kSpacedCharMs;
  const double budget = std::max(static_cast<double>(chars) * per_char + kWordAllowanceMs, kWordFloorMs);
  const double limit = start + std::min(max_word_duration_ms, budget) / 1000.0;
  end = std::min(end, limit);
  if (next_start && *next_start >= start) end = std::min(end, *next_start);
  return std::max(end, start);
}

// A word with its leading brackets and trailing marks as punctuation tokens
// of their own; a word made only of such marks stays one punctuation token.
void split_attached_punctuation(std::string_view text, std::optional<std::string> speaker, double start, double end,
                                std::vector<NormalizedToken>& out) {
  // One pass, no list of the characters (a long word's would be many times
  // its size): the run of opening brackets at the start and the run of
  // closing marks at the end, by count and by where they end and begin.
  std::size_t n = 0, lead = 0, trail = 0;
  std::size_t core_begin = 0, core_end = text.size();
  bool leading = true;
  for_each_char(text, [&](const DecodedChar& c) {
    ++n;
    if (leading && is_opening_bracket(c.value)) {
      ++lead;
    } else if (leading) {
      leading = false;
      core_begin = c.offset;
    }
    if (is_closing_mark(c.value)) {
      if (trail++ == 0) core_end = c.offset;
    } else {
      trail = 0;
    }
    return true;
  });
  if (lead + trail >= n) {
    out.push_back(
        {.text = std::string(text), .speaker = std::move(speaker), .start = start, .end = end, .is_punctuation = true});
    return;
  }
  if (trail == 0) core_end = text.size();
  if (lead > 0) {
    out.push_back({.text = std::string(text.substr(0, core_begin)),
                   .speaker = speaker,
                   .start = start,
                   .end = start,
                   .is_punctuation = true});
  }
  out.push_back({.text = std::string(text.substr(core_begin, core_end - core_begin)),
                 .speaker = speaker,
                 .start = start,
                 .end = end,
                 .is_punctuation = false});
  if (trail > 0) {
    out.push_back({.text = std::string(text.substr(core_end)),
                   .speaker = std::move(speaker),
                   .start = end,
                   .end = end,
                   .is_punctuation = true});
  }
}

}  // namespace

bool is_no_space_char(char32_t c) {
  for (const auto& r : kNoSpaceRanges) {
    if (c >= r.first && c <= r.last) return true;
  }
  return false;
}

bool is_opening_bracket(char32_t c) {
  return std::find(std::begin(kOpeningBrackets), std::end(kOpeningBrackets), c) != std::end(kOpeningBrackets);
}

bool is_closing_mark(char32_t c) {
  return std::find(std::begin(kClosingMarks), std::end(kClosingMarks), c) != std::end(kClosingMarks);
}

std::size_t count_visible_chars(std::string_view text) {
  std::size_t count = 0;
  for_each_char(text, [&](const DecodedChar& c) {
    if (!is_white_space(c.value)) ++count;
    return true;
  });
  return count;
}

std::optional<WordTimes> normalize_word_token(std::string_view raw_text, bool is_punctuation, double raw_start,
                                              double raw_end, const std::optional<std::string>& speaker_id,
                                              std::optional<double> next_start, const SegmentationConfig& config,
                                              std::vector<NormalizedToken>& out) {
  const std::string_view text = trim_white_space(raw_text);
  if (text.empty()) return std::nullopt;
  if (!finite(raw_start) || !finite(raw_end)) return std::nullopt;
  const double start = std::max(raw_start, 0.0);
  double end = std::max(raw_end, start);
  if (config.max_word_duration_ms > 0.0)
    end = capped_word_end(text, start, end, next_start, config.max_word_duration_ms);
  // A token that carries text is kept even when capping or clipping leaves
  // it no duration (two words with one start, an end before the start):
  // dropping it would lose a spoken word. Later stages time it.

  std::optional<std::string> speaker = trimmed_speaker(speaker_id);
  if (is_punctuation) {
    out.push_back(
        {.text = std::string(text), .speaker = std::move(speaker), .start = start, .end = end, .is_punctuation = true});
  } else {
    split_attached_punctuation(text, std::move(speaker), start, end, out);
  }
  return WordTimes{start, end};
}

std::vector<NormalizedToken> normalize_tokens(const std::vector<TimedTokenInput>& tokens,
                                              const SegmentationConfig& config) {
  std::vector<NormalizedToken> out;
  out.reserve(tokens.size());
  const bool thai = language_has_prefix(config.source_language, "th");
  const std::vector<std::optional<double>> next_start = next_word_starts(tokens);

  ThaiClock clock;
  for (std::size_t index = 0; index < tokens.size(); ++index) {
    const TimedTokenInput& token = tokens[index];
    if (thai && token.type == "spacing") {
      if (auto mark = thai_pause_mark(token, config, clock)) out.push_back(std::move(*mark));
      continue;
    }
    if (!is_word_or_punctuation(token)) continue;
    const auto kept = normalize_word_token(token.token, token.type == "punctuation", token.start, token.end,
                                           token.speaker_id, next_start[index], config, out);
    if (thai && kept) clock.advance_by_token(kept->start, kept->end);
  }
  return out;
}

}  // namespace tessaline::engine
