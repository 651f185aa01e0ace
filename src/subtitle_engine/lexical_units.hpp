#pragma once
// Normalised tokens become lexical units: words with the punctuation that
// clings to them, with runs and long stretches of no-space text cut into
// dictionary words.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "subtitle_engine/types.hpp"

namespace tessaline::engine {

std::vector<LexicalUnit> build_lexical_units(const std::vector<NormalizedToken>& tokens,
                                             const SegmentationConfig& config);

// The first pass of build_lexical_units, fed one normalised token at a
// time, so that a long text never holds its tokens and its units at once.
// Only the last unit can still take punctuation: each one before it goes to
// the sink as soon as the next begins (or into the attacher's own list when
// there is no sink), so a caller that keeps less than a unit never holds
// the units at all.
class UnitAttacher {
 public:
  using Sink = std::function<void(LexicalUnit&&)>;
  UnitAttacher() = default;
  explicit UnitAttacher(Sink sink) : sink_(std::move(sink)) {}
  void reserve(std::size_t units) { units_.reserve(units); }
  void add(const NormalizedToken& token);
  // Sends the last unit on; the units, empty when a sink took them.
  std::vector<LexicalUnit> finish() &&;

 private:
  // Closes the last unit and makes `unit` the one that may take punctuation.
  void begin(LexicalUnit unit);
  void close_last();

  Sink sink_;
  std::vector<LexicalUnit> units_;
  std::optional<LexicalUnit> last_;
  std::optional<NormalizedToken> pending_bracket_;  // waits to see whether a word follows
  bool taking_trailing_ = false;                    // the last unit is a word taking its closing marks
};

// The passes after attaching: no-space runs and long words cut into
// dictionary words, Thai pairs joined, spaces after pause marks.
std::vector<LexicalUnit> finish_lexical_units(std::vector<LexicalUnit> units, const SegmentationConfig& config);

// Cuts a unit holding no-space text into its words, times shared by byte offset.
std::vector<LexicalUnit> split_no_space_unit(const LexicalUnit& unit);

// Appends the unit's displayed text, with a space where the scripts need one.
// The one joining rule for turning units back into text.
void append_token_text(std::string& buffer, const LexicalUnit& unit);
void append_token_text(std::string& buffer, const UnitTexts& unit);

// The unit's leading punctuation, text and trailing punctuation.
std::string displayed_text(const LexicalUnit& unit);

// Whether a space goes between text ending in `before` and text starting
// with `after`: always when `space_before` is set, otherwise only when neither
// side is a character of a script written without spaces. Every joint of
// displayed text (units, merged cues, joined cue texts) takes this rule.
bool needs_joining_space(std::string_view before, std::string_view after, bool space_before);

bool is_only_opening_brackets(std::string_view text);
bool is_thai_compound_pair(std::string_view first, std::string_view second);

}  // namespace tessaline::engine
