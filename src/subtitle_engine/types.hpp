#pragma once
// The engine's records: what crosses its boundary (tokens and settings in,
// cues out, with their JSON forms) and what its stages hand to each other.
// Engine times are seconds, settings milliseconds, both as double.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/json.hpp"
#include "lib/json_read.hpp"
#include "lib/result.hpp"
#include "subtitle_engine/cue_lines.hpp"
#include "subtitle_engine/short_text.hpp"
#include "subtitle_engine/unit_texts.hpp"

namespace tessaline::engine {

// One transcription token as the interface sends it.
struct TimedTokenInput {
  std::string token;
  std::string type;  // "word", "punctuation" or "spacing"; anything else is dropped
  double start = 0.0;
  double end = 0.0;
  std::optional<std::string> speaker_id;
  std::optional<double> confidence;     // carried, never read
  std::optional<std::string> raw_type;  // carried, never read
};

// The settings the interface may send; every one optional.
struct SegmentationConfigInput {
  std::optional<double> ignore_pause_ms;  // accepted, has no effect
  std::optional<double> soft_pause_ms;
  std::optional<double> hard_pause_ms;
  std::optional<double> target_cue_ms;
  std::optional<double> max_cue_ms;
  std::optional<std::uint64_t> max_lines;
  std::optional<std::uint64_t> max_chars_per_line;
  std::optional<double> min_duration_ms;
  std::optional<double> max_duration_ms;
  std::optional<double> max_word_duration_ms;
  std::optional<std::string> source_language;
  std::optional<std::uint64_t> max_cues;
};

// The resolved settings every stage reads, plus tuning values no input changes.
struct SegmentationConfig {
  std::optional<std::size_t> max_cues;
  std::optional<std::string> source_language;
  double soft_pause_ms = 300.0;
  double hard_pause_ms = 800.0;
  double short_clause_ms = 1000.0;
  double target_cue_ms = 3000.0;
  double max_cue_ms = 6000.0;
  double overlap_tolerance_ms = 30.0;
  double min_speaker_turn_ms = 300.0;
  std::size_t max_lines = 1;
  std::size_t max_chars_per_line = 42;
  double min_duration_ms = 1000.0;
  double max_duration_ms = 7000.0;
  double max_word_duration_ms = 2000.0;  // 0 switches the word-duration cap off
  std::size_t max_units_per_cue = 40;
  double cut_window_start = 0.3;
  double cut_window_end = 0.7;
  std::size_t min_tail_chars = 6;
  double min_tail_ms = 1000.0;
  bool split_overlong_units = true;
};

SegmentationConfig resolve_segmentation_config(const std::optional<SegmentationConfigInput>& input);

// True when `language` is present, at least two bytes long and begins with
// the two bytes `prefix` (byte for byte, case-sensitive: "th-TH" is "th", "TH" is not).
bool language_has_prefix(const std::optional<std::string>& language, std::string_view prefix);

// One engine cue: the engine's output. There is one per few words of a
// transcript, so its texts are held in the engine's compact forms.
struct SubtitleCue {
  CueLines lines;
  double start_time = 0.0;
  double end_time = 0.0;
  std::uint32_t sentence_index = 0;  // 32 bits, as the unit numbers they come from
  std::uint32_t clause_group_index = 0;
  ShortText clause_group_id;
  OptionalShortText speaker_id;  // the JSON key is left out when absent
};

Json subtitle_cue_to_json(const SubtitleCue& cue);
Json subtitle_cues_to_json(const std::vector<SubtitleCue>& cues);
// The same texts as subtitle_cues_to_json(...).dump() and Json(texts).dump(),
// written directly.
std::string subtitle_cues_to_json_text(const std::vector<SubtitleCue>& cues);
std::string string_list_json_text(const std::vector<std::string>& texts);

// A token after normalisation: trimmed text, finite ordered times.
struct NormalizedToken {
  std::string text;                    // never empty
  std::optional<std::string> speaker;  // trimmed, never empty
  double start = 0.0;
  double end = 0.0;
  bool is_punctuation = false;
  bool is_pause_mark = false;  // a Thai space turned into "、" or "。"
};

// The smallest piece the engine never cuts inside: a word with the
// punctuation that clings to it.
// One per word of a transcript or a translated text: kept to 40 bytes, its
// texts, speaker and flag in one pointer-sized record.
struct LexicalUnit {
  double start = 0.0;
  double end = 0.0;
  double outer_start = 0.0;  // also covers the attached punctuation tokens
  double outer_end = 0.0;

  std::string_view text() const { return texts_.parts().text; }  // empty for a unit of punctuation only
  std::string_view leading_punctuation() const { return texts_.parts().leading; }
  std::string_view trailing_punctuation() const { return texts_.parts().trailing; }
  std::string_view pause_marks() const { return texts_.parts().pause_marks; }  // never displayed
  UnitTexts::Parts texts() const { return texts_.parts(); }
  bool space_before() const { return texts_.space_before(); }
  std::optional<std::string_view> speaker() const { return texts_.speaker(); }
  const UnitTexts& unit_texts() const { return texts_; }
  // The texts alone, for a caller done with the times.
  UnitTexts take_texts() && { return std::move(texts_); }

  void set_texts(const UnitTexts::Parts& parts) { texts_.set(parts); }
  void set_text(std::string_view text) { set_part(&UnitTexts::Parts::text, text); }
  void set_leading_punctuation(std::string_view leading) { set_part(&UnitTexts::Parts::leading, leading); }
  void set_trailing_punctuation(std::string_view trailing) { set_part(&UnitTexts::Parts::trailing, trailing); }
  void set_pause_marks(std::string_view marks) { set_part(&UnitTexts::Parts::pause_marks, marks); }
  void set_space_before(bool on) { texts_.set_space_before(on); }
  void set_speaker(std::optional<std::string_view> speaker) { texts_.set_speaker(speaker); }

 private:
  void set_part(std::string_view UnitTexts::Parts::*part, std::string_view value) {
    auto parts = texts_.parts();
    parts.*part = value;
    texts_.set(parts);
  }

  UnitTexts texts_;
};

// A lower code is a stronger break: 0-3 end a sentence, 4-6 a clause,
// 7 only marks a place where a cue may be cut.
enum class BreakKind : std::uint8_t {
  SpeakerChange = 0,
  HardPause = 1,
  Overlap = 2,
  SentenceEnd = 3,
  Connective = 4,
  ClausePunctuation = 5,
  SoftPause = 6,
  WordBoundary = 7,
};

// A set of break kinds in one byte (there is a candidate per gap between
// words, so a list per gap would cost more than the word itself).
// Iterates in ascending order, each kind once.
class BreakKinds {
 public:
  class iterator {
   public:
    using value_type = BreakKind;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    explicit iterator(std::uint8_t rest) : rest_(rest) {}
    BreakKind operator*() const { return static_cast<BreakKind>(__builtin_ctz(rest_)); }
    iterator& operator++() {
      rest_ &= static_cast<std::uint8_t>(rest_ - 1);
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator&) const = default;

   private:
    std::uint8_t rest_ = 0;
  };

  void push_back(BreakKind kind) { bits_ |= static_cast<std::uint8_t>(1u << static_cast<unsigned>(kind)); }
  bool contains(BreakKind kind) const { return (bits_ >> static_cast<unsigned>(kind)) & 1u; }
  bool empty() const { return bits_ == 0; }
  // The strongest kind held; the set must not be empty.
  BreakKind strongest() const { return *begin(); }
  iterator begin() const { return iterator(bits_); }
  iterator end() const { return iterator(0); }
  bool operator==(const BreakKinds&) const = default;

 private:
  std::uint8_t bits_ = 0;
};

// The breaks offered by the gap between unit `unit_index` and the next one.
// One per gap, so kept to eight bytes: a unit list of 2^32 units would be
// hundreds of gigabytes and fails to allocate long before its index wraps.
struct BoundaryCandidate {
  BreakKinds kinds;  // may be empty
  std::uint32_t unit_index = 0;
};

// Unit ranges [start_unit, end_unit) over the lexical units. Unit numbers
// in 32 bits: a record per sentence or clause, and 2^32 words could never be
// allocated.
struct SentenceSpan {
  OptionalShortText speaker;
  std::uint32_t start_unit = 0;
  std::uint32_t end_unit = 0;
};

struct ClauseSegment {
  OptionalShortText speaker;
  std::uint32_t start_unit = 0;
  std::uint32_t end_unit = 0;
  std::uint32_t sentence_index = 0;
};

struct ClauseGroup {
  OptionalShortText speaker;
  std::uint32_t start_unit = 0;
  std::uint32_t end_unit = 0;
  std::uint32_t sentence_index = 0;
};

}  // namespace tessaline::engine

namespace tessaline {

template <>
struct JsonRead<engine::TimedTokenInput> {
  static Result<engine::TimedTokenInput> read(const Json& v);
  static Result<engine::TimedTokenInput> read(const JsonView& v);
};

template <>
struct JsonRead<engine::SegmentationConfigInput> {
  static Result<engine::SegmentationConfigInput> read(const Json& v);
  static Result<engine::SegmentationConfigInput> read(const JsonView& v);
};

}  // namespace tessaline
