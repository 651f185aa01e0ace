/*
 * Turns the engine's settings and records to and from their outside forms. Incoming JSON is read
 * into input records whose optional fields stay empty when not sent; resolve_segmentation_config
 * then lays those settings over the defaults and applies the limits between them. On the way out,
 * cues become either a Json tree or JSON text written directly, and both forms have to agree.
 * Nothing here keeps state between calls.
 */
#include "subtitle_engine/types.hpp"

#include <algorithm>

#include "lib/json_write.hpp"

namespace tessaline::engine {

// Starts from the defaults and replaces a setting only where the input holds a value, so an empty
// input and no input give the same result. The limits are applied here, not while reading the
// JSON.
SegmentationConfig resolve_segmentation_config(const std::optional<SegmentationConfigInput>& input) {
  SegmentationConfig config;  // defaults and fixed tuning values
  if (!input) return config;
  const SegmentationConfigInput& in = *input;
  // Not raised to 1 as the line settings are: a sent 0 stays 0, and an absent value stays absent.
  if (in.max_cues) config.max_cues = static_cast<std::size_t>(*in.max_cues);
  config.source_language = in.source_language;
  config.soft_pause_ms = in.soft_pause_ms.value_or(config.soft_pause_ms);
  config.hard_pause_ms = in.hard_pause_ms.value_or(config.hard_pause_ms);
  config.target_cue_ms = in.target_cue_ms.value_or(config.target_cue_ms);
  config.max_cue_ms = in.max_cue_ms.value_or(config.max_cue_ms);
  // A sent 0 becomes 1, so later stages can count on at least one line, and likewise on at least
  // one character per line.
  config.max_lines = std::max<std::size_t>(static_cast<std::size_t>(in.max_lines.value_or(config.max_lines)), 1);
  config.max_chars_per_line =
      std::max<std::size_t>(static_cast<std::size_t>(in.max_chars_per_line.value_or(config.max_chars_per_line)), 1);
  config.min_duration_ms = in.min_duration_ms.value_or(config.min_duration_ms);
  // Needs min_duration_ms already resolved. If only a minimum of 8000 is sent, the default maximum
  // of 7000 is raised to 8000, so the range never turns inside out.
  config.max_duration_ms = std::max(in.max_duration_ms.value_or(config.max_duration_ms), config.min_duration_ms);
  // A negative value becomes 0, which switches the cap off.
  if (in.max_word_duration_ms) config.max_word_duration_ms = std::max(*in.max_word_duration_ms, 0.0);
  return config;
}

bool language_has_prefix(const std::optional<std::string>& language, std::string_view prefix) {
  // The presence test must come first, since the rest dereferences the optional. substr stops at
  // the end of a short language, which then simply compares unequal.
  return language && language->size() >= 2 && std::string_view(*language).substr(0, prefix.size()) == prefix;
}

// A field added or changed here needs the same change in subtitle_cues_to_json_text, which writes
// its keys separately.
Json subtitle_cue_to_json(const SubtitleCue& cue) {
  Json out = Json::object();
  Json lines = Json::array();
  for (std::string_view line : cue.lines) lines.push_back(std::string(line));
  out["lines"] = std::move(lines);
  out["startTime"] = cue.start_time;
  out["endTime"] = cue.end_time;
  out["sentenceIndex"] = static_cast<std::uint64_t>(cue.sentence_index);
  out["clauseGroupIndex"] = static_cast<std::uint64_t>(cue.clause_group_index);
  out["clauseGroupId"] = std::string(cue.clause_group_id.view());
  if (cue.speaker_id) out["speakerId"] = std::string(cue.speaker_id->view());
  return out;
}

std::string subtitle_cues_to_json_text(const std::vector<SubtitleCue>& cues) {
  JsonWriter out;
  // An estimate of 160 bytes per cue plus the two brackets: 10 cues reserve 1602 bytes.
  out.reserve(cues.size() * 160 + 2);
  out.begin_array();
  for (const auto& cue : cues) {
    out.begin_object();
    out.key("lines").begin_array();
    for (const auto& line : cue.lines) out.string(line);
    out.end_array();
    out.key("startTime").number(cue.start_time);
    out.key("endTime").number(cue.end_time);
    out.key("sentenceIndex").number(static_cast<std::uint64_t>(cue.sentence_index));
    out.key("clauseGroupIndex").number(static_cast<std::uint64_t>(cue.clause_group_index));
    out.key("clauseGroupId").string(cue.clause_group_id);
    if (cue.speaker_id) out.key("speakerId").string(*cue.speaker_id);
    out.end_object();
  }
  out.end_array();
  return out.take();
}

std::string string_list_json_text(const std::vector<std::string>& texts) {
  JsonWriter out;
  std::size_t bytes = 2;
  // Three extra bytes for two quotes and a comma. "ab" and "c" give 2 + 5 + 4 = 11 for a text of
  // 10 bytes; characters that need escaping can take more than this.
  for (const auto& text : texts) bytes += text.size() + 3;
  out.reserve(bytes);
  out.begin_array();
  for (const auto& text : texts) out.string(text);
  out.end_array();
  return out.take();
}

Json subtitle_cues_to_json(const std::vector<SubtitleCue>& cues) {
  Json out = Json::array();
  for (const auto& cue : cues) out.push_back(subtitle_cue_to_json(cue));
  return out;
}

}  // namespace tessaline::engine

namespace tessaline {

namespace {

// A template so that Json and JsonView share one list of keys. The values are not judged here: an
// unknown type or an end before its start is left to later stages.
template <class V>
Result<engine::TimedTokenInput> read_timed_token(const V& v) {
  TL_TRY(RecordReader r, RecordReader::open(v, "TimedTokenInput", 7));
  engine::TimedTokenInput t;
  TL_TRY(t.token, r.required<std::string>("token"));
  TL_TRY(t.type, r.required<std::string>("type"));
  TL_TRY(t.start, r.required<double>("start"));
  TL_TRY(t.end, r.required<double>("end"));
  TL_TRY(t.speaker_id, r.optional<std::string>("speakerId"));
  TL_TRY(t.confidence, r.optional<double>("confidence"));
  TL_TRY(t.raw_type, r.optional<std::string>("rawType"));
  return t;
}

// Absent settings stay empty instead of taking a default here, which lets
// resolve_segmentation_config tell "not sent" from a sent 0.
template <class V>
Result<engine::SegmentationConfigInput> read_segmentation_config(const V& v) {
  TL_TRY(RecordReader r, RecordReader::open(v, "SegmentationConfigInput", 12));
  engine::SegmentationConfigInput c;
  TL_TRY(c.ignore_pause_ms, r.optional<double>("ignorePauseMs"));
  TL_TRY(c.soft_pause_ms, r.optional<double>("softPauseMs"));
  TL_TRY(c.hard_pause_ms, r.optional<double>("hardPauseMs"));
  TL_TRY(c.target_cue_ms, r.optional<double>("targetCueMs"));
  TL_TRY(c.max_cue_ms, r.optional<double>("maxCueMs"));
  TL_TRY(c.max_lines, r.optional<std::uint64_t>("maxLines"));
  TL_TRY(c.max_chars_per_line, r.optional<std::uint64_t>("maxCharsPerLine"));
  TL_TRY(c.min_duration_ms, r.optional<double>("minDurationMs"));
  TL_TRY(c.max_duration_ms, r.optional<double>("maxDurationMs"));
  TL_TRY(c.max_word_duration_ms, r.optional<double>("maxWordDurationMs"));
  TL_TRY(c.source_language, r.optional<std::string>("sourceLanguage"));
  TL_TRY(c.max_cues, r.optional<std::uint64_t>("maxCues"));
  return c;
}

}  // namespace

Result<engine::TimedTokenInput> JsonRead<engine::TimedTokenInput>::read(const Json& v) { return read_timed_token(v); }
Result<engine::TimedTokenInput> JsonRead<engine::TimedTokenInput>::read(const JsonView& v) {
  return read_timed_token(v);
}
Result<engine::SegmentationConfigInput> JsonRead<engine::SegmentationConfigInput>::read(const Json& v) {
  return read_segmentation_config(v);
}
Result<engine::SegmentationConfigInput> JsonRead<engine::SegmentationConfigInput>::read(const JsonView& v) {
  return read_segmentation_config(v);
}

}  // namespace tessaline
