/*
 * Lists the kinds of break offered by each gap between two neighbouring units.
 * find_boundary_candidates first reassigns the speakers of very short turns, then passes each pair
 * of neighbours to GapBreaks::between, which weighs times, speakers, punctuation and the word
 * lists of the source language. A gap that offers no break still gets a candidate with empty
 * kinds, so candidate j stays at index j. one_candidate_per_gap checks that order and
 * candidate_after uses it as its fast path.
 */
#include "subtitle_engine/boundary_candidates.hpp"

#include <algorithm>
#include <array>

namespace tessaline::engine {
namespace {

constexpr char32_t kSentenceEndMarks[] = {U'.', U'!', U'?', 0x061F, 0x0964, 0x3002, 0xFF01, 0xFF1F};
constexpr char32_t kClauseMarks[] = {U',', U':', U';', 0xFF0C, 0xFF1A, 0xFF1B, 0x3001};

// True when a mark stands anywhere in the text, not just at its end, so a closing quote after a
// full stop does not hide the stop. Empty text gives false.
template <std::size_t N>
bool contains_any(std::string_view text, const char32_t (&marks)[N]) {
  bool found = false;
  for_each_char(text, [&](const DecodedChar& c) {
    // Each character overwrites the result of the one before, so the walk has to stop at the first
    // hit: the callback returns false then, and a later character cannot reset found.
    found = std::find(std::begin(marks), std::end(marks), c.value) != std::end(marks);
    return !found;
  });
  return found;
}

// Compares the whole text byte for byte, with no trimming or case folding. The English callers
// lower the text first, so the entries of their lists must be lower case.
template <std::size_t N>
bool in_list(std::string_view text, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), text) != words.end();
}

constexpr std::array<std::string_view, 20> kEnglishConnectives = {
    "because",   "while",    "since",       "although",  "if",        "when",        "unless",
    "until",     "after",    "before",      "though",    "whereas",   "whenever",    "however",
    "therefore", "moreover", "furthermore", "meanwhile", "otherwise", "nevertheless"};
constexpr std::array<std::string_view, 6> kEnglishCoordinators = {"and", "but", "or", "nor", "so", "yet"};
constexpr std::array<std::string_view, 16> kJapaneseConnectives = {
    "しかし", "ただし", "だから", "なので", "それで", "そして", "ところが", "それから",
    "でも",   "もし",   "例えば", "つまり", "一方",   "また",   "さらに",   "それでも"};
constexpr std::array<std::string_view, 27> kJapaneseParticles = {
    "は", "が", "を", "に", "で",   "と",   "へ",   "も",   "の",   "や",   "か",   "ね",   "よ",    "な",
    "ぞ", "ぜ", "わ", "さ", "だけ", "まで", "から", "より", "って", "など", "けど", "ので", "けれど"};
constexpr std::array<std::string_view, 19> kThaiConnectives = {
    "แต่",   "จึง",   "ถ้า",     "หาก",   "ทว่า",     "เพราะ",   "เมื่อ",    "แต่ว่า",      "ขณะที่",      "แม้ว่า",
    "ดังนั้น", "ก่อนที่", "หลังจาก", "จากนั้น", "เพราะว่า", "เนื่องจาก", "ถึงแม้ว่า", "เพราะฉะนั้น", "อย่างไรก็ตาม"};
constexpr std::array<std::string_view, 8> kThaiCoordinators = {"และ",  "กับ",    "หรือ",    "แล้ว",
                                                               "แล้วก็", "รวมถึง", "ตลอดจน", "รวมทั้ง"};
constexpr std::array<std::string_view, 12> kThaiPoliteParticles = {"คะ", "นะ",  "สิ",    "ค่ะ",   "จ้ะ",   "จ้า",
                                                                   "ล่ะ", "ครับ", "นะคะ", "เถอะ", "ละกัน", "นะครับ"};
constexpr std::array<std::string_view, 7> kThaiQuestionTags = {"ไหม",  "มั้ย",    "ใช่ไหม",  "ได้ไหม",
                                                               "ใช่มั้ย", "หรือยัง", "หรือเปล่า"};
constexpr std::array<std::string_view, 14> kChineseConnectives = {
    "但是", "因为", "所以", "如果", "虽然", "而且", "或者", "不过", "然后", "可是", "不管", "既然", "只要", "除非"};

// Without a language the English list applies, but a language other than Thai or English has no
// coordinators at all. This differs from is_clause_connective, which falls back to the English
// list for such languages.
bool is_coordinator(std::string_view text, const std::optional<std::string>& language) {
  if (!language) return is_english_coordinator(text);
  if (language->size() < 2) return false;
  if (language_has_prefix(language, "th")) return is_thai_coordinator(text);
  if (language_has_prefix(language, "en")) return is_english_coordinator(text);
  return false;
}

// A very short speaker turn goes to the speaker before it.
void smooth_speakers(std::vector<LexicalUnit>& units, const SegmentationConfig& config) {
  struct Run {
    std::size_t begin;
    std::size_t end;
  };
  // The runs are fixed from the original speakers before anything is rewritten, so a run that
  // takes over its neighbour's speaker is not measured again as part of a longer turn.
  std::vector<Run> runs;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (runs.empty() || units[i].speaker() != units[runs.back().begin].speaker()) {
      runs.push_back({i, i + 1});
    } else {
      runs.back().end = i + 1;
    }
  }
  const double min_turn = config.min_speaker_turn_ms / 1000.0;
  // The first run has no predecessor and keeps its speaker. Going left to right lets short turns
  // chain: with a minimum of 1000 ms and turns A 3 s, B 0.4 s, C 0.5 s, B becomes A, and C then
  // reads the rewritten B and becomes A too.
  for (std::size_t r = 1; r < runs.size(); ++r) {
    const Run& run = runs[r];
    if (units[run.end - 1].end - units[run.begin].start < min_turn) {
      const OptionalShortText speaker = units[runs[r - 1].begin].speaker();
      for (std::size_t i = run.begin; i < run.end; ++i) units[i].set_speaker(speaker.view());
    }
  }
}

}  // namespace

bool is_english_connective(std::string_view text) { return in_list(to_lower(text), kEnglishConnectives); }
bool is_english_coordinator(std::string_view text) { return in_list(to_lower(text), kEnglishCoordinators); }
bool is_japanese_connective(std::string_view text) { return in_list(text, kJapaneseConnectives); }
bool is_japanese_particle(std::string_view text) { return in_list(text, kJapaneseParticles); }
bool is_thai_connective(std::string_view text) { return in_list(text, kThaiConnectives); }
bool is_thai_coordinator(std::string_view text) { return in_list(text, kThaiCoordinators); }
bool is_thai_polite_particle(std::string_view text) { return in_list(text, kThaiPoliteParticles); }
bool is_thai_question_tag(std::string_view text) { return in_list(text, kThaiQuestionTags); }
bool is_chinese_connective(std::string_view text) { return in_list(text, kChineseConnectives); }

// A missing or one-character language, or one without a list here, is judged by the English
// connectives.
bool is_clause_connective(std::string_view text, const std::optional<std::string>& source_language) {
  if (source_language && source_language->size() >= 2) {
    if (language_has_prefix(source_language, "th")) return is_thai_connective(text);
    if (language_has_prefix(source_language, "ja")) return is_japanese_connective(text);
    if (language_has_prefix(source_language, "zh")) return is_chinese_connective(text);
    // This code does not begin with "zh", so the test above misses it and it needs its own
    // comparison.
    if (source_language->size() > 2 && source_language->compare(0, 3, "cmn") == 0) return is_chinese_connective(text);
  }
  return is_english_connective(text);
}

bool has_kind(const BoundaryCandidate& candidate, BreakKind kind) { return candidate.kinds.contains(kind); }

// With 3 gaps, unit indices 0, 1, 2, 5 pass, while 0, 1, 2, 1 fail because the extra entry names
// gap 1 again.
bool one_candidate_per_gap(const std::vector<BoundaryCandidate>& candidates, std::size_t gaps) {
  if (candidates.size() < gaps) return false;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i < gaps ? candidates[i].unit_index != i : candidates[i].unit_index < gaps) return false;
  }
  return true;
}

// The result points into the given vector, so it holds only until that vector is changed or
// destroyed.
const BoundaryCandidate* candidate_after(const std::vector<BoundaryCandidate>& candidates, std::size_t j) {
  // Candidates come one per gap in order, so candidate j normally sits at index j.
  if (j < candidates.size() && candidates[j].unit_index == j) return &candidates[j];
  // Sparse or reordered lists are searched from the front and the first match wins, at linear cost
  // per call.
  for (const auto& c : candidates) {
    if (c.unit_index == j) return &c;
  }
  return nullptr;
}

// Keeps a reference to the configuration, which must therefore outlive this object. The two
// language flags are worked out once here instead of at every gap.
GapBreaks::GapBreaks(const SegmentationConfig& config)
    : config_(config),
      thai_(language_has_prefix(config.source_language, "th")),
      japanese_(language_has_prefix(config.source_language, "ja")) {}

BoundaryCandidate GapBreaks::between(const LexicalUnit& cur, const LexicalUnit& next, std::size_t index) const {
  const auto& config = config_;
  const auto& language = config.source_language;
  const bool thai = thai_, japanese = japanese_;
  // Overlapping units count as a gap of 0 ms. The overlap test below therefore compares the raw
  // times: with an end at 2.0 s, a next start at 1.9 s and a tolerance of 50 ms, 1.9 is below 1.95
  // and Overlap is added.
  const double gap = std::max(next.start - cur.end, 0.0) * 1000.0;
  BoundaryCandidate candidate;
  candidate.unit_index = static_cast<std::uint32_t>(index);
  auto& kinds = candidate.kinds;

  // These three kinds are added before the particle check, so a particle does not suppress them. A
  // unit without a speaker makes no speaker change.
  if (cur.speaker() && next.speaker() && *cur.speaker() != *next.speaker()) kinds.push_back(BreakKind::SpeakerChange);
  if (gap >= config.hard_pause_ms) kinds.push_back(BreakKind::HardPause);
  if (next.start < cur.end - config.overlap_tolerance_ms / 1000.0) kinds.push_back(BreakKind::Overlap);

  // Never break before a particle that closes the phrase before it.
  const bool particle_next = (thai && (is_thai_polite_particle(next.text()) || is_thai_question_tag(next.text()))) ||
                             (japanese && is_japanese_particle(next.text()));
  if (!particle_next) {
    if (contains_any(cur.trailing_punctuation(), kSentenceEndMarks) ||
        contains_any(cur.pause_marks(), kSentenceEndMarks) || (thai && is_thai_question_tag(cur.text()))) {
      kinds.push_back(BreakKind::SentenceEnd);
    }
    // A connective opens a clause even with no pause before it. A coordinator such as "and" also
    // joins plain word pairs, so it needs at least a soft pause to count.
    if (is_clause_connective(next.text(), language) ||
        (is_coordinator(next.text(), language) && gap >= config.soft_pause_ms)) {
      kinds.push_back(BreakKind::Connective);
    }
    // A Thai polite particle closes a clause without any mark. When two follow each other,
    // particle_next blocks the gap between them and the break falls after the last.
    if (contains_any(cur.trailing_punctuation(), kClauseMarks) || contains_any(cur.pause_marks(), kClauseMarks) ||
        (thai && is_thai_polite_particle(cur.text()))) {
      kinds.push_back(BreakKind::ClausePunctuation);
    }
    // The range is half open: with thresholds of 200 and 700 ms, a gap of 200 is soft and one of
    // 700 is hard, not both.
    if (config.soft_pause_ms <= gap && gap < config.hard_pause_ms) kinds.push_back(BreakKind::SoftPause);
    kinds.push_back(BreakKind::WordBoundary);
  }
  return candidate;
}

std::vector<BoundaryCandidate> find_boundary_candidates(std::vector<LexicalUnit>& units,
                                                        const SegmentationConfig& config) {
  std::vector<BoundaryCandidate> candidates;
  // With no pair there is no gap, and the units stay untouched. The check also keeps units.size()
  // - 1 below from wrapping around on an empty list.
  if (units.size() < 2) return candidates;
  smooth_speakers(units, config);
  const GapBreaks breaks(config);
  candidates.reserve(units.size() - 1);
  for (std::size_t j = 0; j + 1 < units.size(); ++j) candidates.push_back(breaks.between(units[j], units[j + 1], j));
  return candidates;
}

}  // namespace tessaline::engine
