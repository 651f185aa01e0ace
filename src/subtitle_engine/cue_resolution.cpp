/*
 * Turns clause groups into cues by choosing, again and again, the unit at which the next cue ends.
 * UnitSpan first packs the boundary candidates into one byte per gap; gap j lies between units j
 * and j + 1, and a cut at j makes unit j the last of its cue. For each group a GroupResolver then
 * either plans evenly sized pieces over the rest of the group or scans forward until a break or a
 * limit decides, and build_cue_from_range writes the cue. Ranges include both ends, except that a
 * group's end_unit is one past its last unit.
 */
#include "subtitle_engine/cue_resolution.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "lib/random_id.hpp"
#include "subtitle_engine/boundary_candidates.hpp"
#include "subtitle_engine/lexical_units.hpp"

namespace tessaline::engine {

std::uint8_t break_rank(BreakKind kind) {
  switch (kind) {
    case BreakKind::SentenceEnd:
      return 1;
    case BreakKind::Connective:
      return 2;
    case BreakKind::ClausePunctuation:
      return 3;
    case BreakKind::SoftPause:
      return 4;
    case BreakKind::WordBoundary:
      return 5;
    default:
      return kUnranked;
  }
}

std::uint8_t candidate_rank(const BoundaryCandidate& candidate) {
  std::uint8_t best = kUnranked;
  for (BreakKind k : candidate.kinds) best = std::min(best, break_rank(k));
  return best;
}

// Compares the number of the strongest kind, so the hard kinds must keep the values up to 2 in
// BreakKind.
bool has_hard_break(const BoundaryCandidate& candidate) {
  return !candidate.kinds.empty() && static_cast<std::uint8_t>(candidate.kinds.strongest()) <= 2;
}

std::size_t saturating_mul(std::size_t a, std::size_t b) {
  std::size_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) return std::numeric_limits<std::size_t>::max();
  return out;
}

std::size_t cue_capacity(const SegmentationConfig& config) {
  return saturating_mul(config.max_lines, config.max_chars_per_line);
}

// The range checks come before the cast because converting a NaN or an out-of-range double to an
// integer is undefined. Fractions are cut off, so callers that need rounding up apply ceil first.
std::uint64_t to_count(double value) {
  if (std::isnan(value) || value <= 0.0) return 0;
  if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

// Keeps references to the units and the counter, so both must outlive the span; the candidates are
// only read here.
UnitSpan::UnitSpan(const std::vector<LexicalUnit>& u, const std::vector<BoundaryCandidate>& candidates,
                   const UnitTextCounter& c)
    : units(u), counter(c), gaps(u.empty() ? 0 : u.size() - 1) {
  gap_info.assign(gaps, 0);
  for (const auto& candidate : candidates) {
    // n units have n - 1 gaps, so a candidate after the last unit has no slot and is ignored.
    if (candidate.unit_index >= gaps) continue;
    const std::uint8_t rank = candidate_rank(candidate);
    // A plain sentence end is stored as 0x81. kUnranked, 255, does not fit in the six rank bits,
    // so all six set stand for it, which is why real ranks must stay below 63.
    gap_info[candidate.unit_index] = static_cast<std::uint8_t>(
        kHasCandidate | (has_hard_break(candidate) ? kHardBreak : 0) | (rank == kUnranked ? kRankBits : rank));
  }
  hard_gaps = PositionSet(gaps);
  for (std::size_t j = 0; j < gaps; ++j) {
    if (hard(j)) hard_gaps.add(j);
  }
  // Sealed once all gaps are added, before hard_between asks for ranks.
  hard_gaps.seal();
}

// has_candidate also checks the range, so a gap past the end is simply not hard, and rank gives
// kUnranked for it.
bool UnitSpan::hard(std::size_t j) const { return has_candidate(j) && (gap_info[j] & kHardBreak) != 0; }

std::uint8_t UnitSpan::rank(std::size_t j) const {
  if (!has_candidate(j)) return kUnranked;
  const std::uint8_t rank = gap_info[j] & kRankBits;
  return rank == kRankBits ? kUnranked : rank;
}

namespace {

// |j - t| * 1000 truncated to a signed 64-bit key; NaN gives 0.
std::int64_t closeness_key(std::size_t j, double t) {
  double v = std::fabs(static_cast<double>(j) - t) * 1000.0;
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(v);
}

std::uint64_t deviation_key(double chars, double ideal) { return to_count(std::fabs(chars - ideal) * 1000.0); }

// The cut of the first of `k` pieces of a..b: the first iteration of
// split_span_into_pieces. The characters before a candidate only grow with
// it, so once a candidate overflows more than the best so far, no later one
// can win and the search stops.
std::optional<std::size_t> first_piece_cut(std::size_t a, std::size_t b, std::size_t k, const UnitSpan& span,
                                           std::size_t cap, std::size_t tail_min) {
  if (k == 0 || a >= b) return std::nullopt;
  const std::size_t r = k;
  // The latest cut that still leaves a gap for each of the r - 1 later cuts: with a = 0, b = 9 and
  // r = 2 it is 7, leaving gap 8 for the second. The clamp to 0 stops the unsigned subtraction
  // from wrapping.
  const std::size_t w = b < r ? 0 : b - r;
  if (w < a) return std::nullopt;
  struct Key {
    std::size_t overflow, shortfall;
    std::uint8_t rank;
    std::uint64_t deviation;
    std::size_t distance;
    // Compared from left to right: fitting the capacity comes first, then a long enough last
    // piece, then a strong break, and only then an even size. The distance to w settles ties in
    // favour of the later cut.
    auto tie() const { return std::tie(overflow, shortfall, rank, deviation, distance); }
  };
  const double total = static_cast<double>(span.counter.count(a, b));
  // r cuts make r + 1 pieces, so 90 characters and two cuts aim at 30 for this one.
  const double ideal = total / (static_cast<double>(r) + 1.0);
  std::optional<std::size_t> best;
  Key best_key{};
  for (std::size_t j = a; j <= w; ++j) {
    const std::size_t chars = span.counter.count(a, j);
    const std::size_t overflow = chars > cap ? chars - cap : 0;
    if (best && overflow > best_key.overflow) break;
    if (span.hard(j) || !span.has_candidate(j)) continue;
    std::size_t shortfall = 0;
    // Only with one cut left is everything after j the final piece; before that, later cuts still
    // divide it.
    if (r == 1) {
      const std::size_t tail = j >= b ? 0 : span.counter.count(j + 1, b);
      if (tail < tail_min) shortfall = tail_min - tail;
    }
    Key key{overflow, shortfall, span.rank(j), deviation_key(static_cast<double>(chars), ideal), w - j};
    if (!best || key.tie() < best_key.tie()) {
      best = j;
      best_key = key;
    }
  }
  if (!best) return w;  // no candidate without a hard break: the latest cut
  return best;
}

// Rounded up: a capacity of 84 asks for a last piece of at least 26 characters.
std::size_t tail_minimum(std::size_t cap) { return to_count(std::ceil(static_cast<double>(cap) * 0.3)); }

// Cuts one clause group into cues.
class GroupResolver {
 public:
  // Holds references to all but the id and the numbers, so the resolver must not outlive its
  // arguments.
  GroupResolver(const UnitSpan& span, const SegmentationConfig& config, const ClauseGroup& group,
                std::size_t group_index, std::string id, std::vector<EngineCue>& out)
      : span_(span),
        config_(config),
        group_(group),
        group_index_(group_index),
        id_(std::move(id)),
        out_(out),
        cap_(cue_capacity(config)),
        n_(span.units.size()) {}

  void run() {
    const std::size_t E = std::min<std::size_t>(group_.end_unit, n_);
    // Needs a group that starts before its end and within the units, or E could be 0 and wrap;
    // resolve_cues skips the others.
    const std::size_t last = E - 1;
    std::size_t cuts_made = 0;
    std::size_t s = group_.start_unit;
    while (s < E) {
      // The returned end is never before s nor past last, so each round moves forward and the loop
      // ends.
      const std::size_t c = next_cue_end(s, E, last, cuts_made);
      build_cue_from_range(out_, span_.units, s, c, group_.sentence_index, group_index_, id_);
      ++cuts_made;
      s = c + 1;
    }
  }

 private:
  // Everything is worked out anew from the rest of the group, s..last, so an uneven earlier cut is
  // made up for by the later ones.
  std::size_t next_cue_end(std::size_t s, std::size_t E, std::size_t last, std::size_t cuts_made) {
    const std::size_t C = span_.counter.count(s, last);
    if (config_.max_cues) {
      const std::size_t m = *config_.max_cues;
      // Cues still to be had under max_cues, which guides the cuts: a rest over the capacity goes
      // on to scan even when none are left.
      const std::size_t r = m > cuts_made ? m - cuts_made : 0;
      if (r <= 1 && C <= cap_) return last;
      // A hard break inside the rest leaves the cut to scan, which stops there, since
      // first_piece_cut passes over hard breaks.
      if (r > 1 && C > cap_ && !span_.hard_between(s, last)) {
        if (auto cut = first_piece_cut(s, last, r - 1, span_, cap_, tail_minimum(cap_))) return *cut;
      }
    } else {
      const double D = span_.duration_ms(s, last);
      // The stricter need wins: 100 characters at a capacity of 42 need 3 pieces, and 9 s at a
      // limit of 7 s need 2, so 3 pieces and 2 cuts are planned. Dividing as doubles lets a zero
      // capacity end in to_count's limits instead of an integer division by zero.
      const std::uint64_t by_chars = to_count(std::ceil(static_cast<double>(C) / static_cast<double>(cap_)));
      const std::uint64_t by_time = to_count(std::ceil(D / config_.max_cue_ms));
      const std::uint64_t pieces = std::max(by_chars, by_time);
      if (pieces > 1) {
        auto cut = first_piece_cut(s, last, pieces - 1, span_, cap_, tail_minimum(cap_));
        if (cut && s <= *cut && *cut < E) return *cut;
      }
    }
    return scan(s, E);
  }

  // Grows the cue s..j one unit at a time. The order of the checks matters: a hard break just
  // before j ends the cue even if j also reaches a limit, and a limit is handled before the end of
  // the group.
  std::size_t scan(std::size_t s, std::size_t E) {
    bool reached = false;
    for (std::size_t j = s;; ++j) {
      const double dur = span_.duration_ms(s, j);
      const std::size_t chars = span_.counter.count(s, j);
      const bool limit = dur >= config_.max_cue_ms || chars >= cap_ || j - s + 1 >= config_.max_units_per_cue;
      if (j > s && span_.hard(j - 1)) return j - 1;
      if (limit) return cut_at_limit(s, j);
      // At the group's last unit a good break in the middle is still preferred; without one the
      // cue takes the whole rest.
      if (j + 1 >= E) return find_best_break(s, j, j - s + 1, span_, config_).value_or(j);
      // Stays set, so once the target duration is reached each further unit brings a new try at a
      // break.
      reached = reached || dur >= config_.target_cue_ms;
      if (reached) {
        if (auto c = find_best_break(s, j, j - s + 1, span_, config_)) return *c;
      }
    }
  }

  // S is the unit that reached a limit, and the cut normally falls before it. A lone unit is kept
  // whole however long it is, since a cue must hold at least one.
  std::size_t cut_at_limit(std::size_t s, std::size_t S) {
    const std::size_t L = S - s + 1;
    std::vector<std::size_t> plain;  // candidates without a hard break
    std::optional<std::size_t> last_hard;
    for (std::size_t j = s; j < S; ++j) {
      if (!span_.has_candidate(j)) continue;
      if (span_.hard(j)) {
        last_hard = j;
      } else {
        plain.push_back(j);
      }
    }
    if (last_hard) return *last_hard;
    if (plain.empty()) return S == s ? S : S - 1;
    std::uint8_t best = kUnranked;
    for (std::size_t j : plain) best = std::min(best, span_.rank(j));
    if (best == kUnranked) best = 5;
    // Only candidates of the strongest rank found compete; a weaker one is not taken even if it
    // lies nearer the middle.
    std::vector<std::size_t> B;
    for (std::size_t j : plain) {
      if (span_.rank(j) == best) B.push_back(j);
    }
    // Floor and ceil widen the window to whole units: s = 10, L = 20 and a window of 0.25 to 0.75
    // give 15 to 25.
    const std::size_t lo = s + to_count(std::floor(config_.cut_window_start * static_cast<double>(L)));
    const std::size_t hi = s + to_count(std::ceil(config_.cut_window_end * static_cast<double>(L)));
    std::vector<std::size_t> W, W2;
    for (std::size_t j : B) {
      if (!has_enough_tail(j, S, span_, config_.min_tail_chars, config_.min_tail_ms)) continue;
      W2.push_back(j);
      if (lo <= j && j <= hi) W.push_back(j);
    }
    // Candidates inside the window come first; those outside it count only when the window holds
    // none with enough tail.
    for (const auto* pool : {&W, &W2}) {
      if (pool->empty()) continue;
      const double t = ideal_cut_position(pool->front(), s, L);
      return closest(*pool, t);
    }
    // No candidate leaves enough tail, so the latest is taken, which keeps this cue as full as it
    // can be.
    if (!B.empty()) return B.back();
    return S - 1;
  }

  // Where the cut would ideally fall, judged by what follows c0, the earliest candidate of the
  // pool. If that rest needs p cues, the target is one p-th of the way into it: c0 = 14, h = 74
  // and p = 3 give 15 + 60 / 3 = 35. A rest that fits one cue gives the middle of the current span
  // instead.
  double ideal_cut_position(std::size_t c0, std::size_t s, std::size_t L) const {
    const std::size_t h = std::min<std::size_t>(std::min<std::size_t>(group_.end_unit, n_) - 1, n_ - 1);
    if (c0 + 1 <= h) {
      const double rest_ms = span_.duration_ms(c0 + 1, h);
      const std::size_t rest_chars = span_.counter.count(c0 + 1, h);
      if (rest_ms > config_.target_cue_ms || rest_chars > cap_) {
        std::uint64_t p = std::max(to_count(std::ceil(rest_ms / config_.target_cue_ms)),
                                   to_count(std::ceil(static_cast<double>(rest_chars) / static_cast<double>(cap_))));
        if (p == 0) p = 1;
        return static_cast<double>(c0 + 1) + static_cast<double>(h - c0) / static_cast<double>(p);
      }
    }
    return static_cast<double>(s) + static_cast<double>(L) * 0.5;
  }

  static std::size_t closest(const std::vector<std::size_t>& pool, double t) {
    std::size_t best = pool.front();
    std::int64_t best_key = closeness_key(best, t);
    for (std::size_t j : pool) {
      std::int64_t key = closeness_key(j, t);
      // Strictly less, so the earlier of two equally near cuts wins: for t = 14, 12 beats 16.
      if (key < best_key) {
        best = j;
        best_key = key;
      }
    }
    return best;
  }

  const UnitSpan& span_;
  const SegmentationConfig& config_;
  const ClauseGroup& group_;
  std::size_t group_index_;
  std::string id_;
  std::vector<EngineCue>& out_;
  std::size_t cap_;
  std::size_t n_;
};

}  // namespace

void build_cue_from_range(std::vector<EngineCue>& cues, const std::vector<LexicalUnit>& units, std::size_t from,
                          std::size_t to, std::size_t sentence_index, std::size_t clause_group_index,
                          const std::string& clause_group_id) {
  if (to < from || from >= units.size()) return;
  const std::size_t last = std::min(to, units.size() - 1);
  std::string text;
  std::optional<std::size_t> first_word, last_word;
  for (std::size_t k = from; k <= last; ++k) {
    append_token_text(text, units[k]);
    // Units without text do not set the times, so an empty one at either end does not stretch the
    // cue.
    if (!units[k].text().empty()) {
      if (!first_word) first_word = k;
      last_word = k;
    }
  }
  if (text.empty()) return;
  EngineCue out;
  out.cue.lines = {std::move(text)};
  out.cue.start_time = units[first_word.value_or(from)].start;
  out.cue.end_time = units[last_word.value_or(last)].end;
  out.cue.sentence_index = static_cast<std::uint32_t>(sentence_index);
  out.cue.clause_group_index = static_cast<std::uint32_t>(clause_group_index);
  out.cue.clause_group_id = clause_group_id;
  // Taken from the first unit alone; a change of speaker within the range is not looked at here.
  out.cue.speaker_id = units[from].speaker();
  out.first_unit = static_cast<std::uint32_t>(from);
  out.last_unit = static_cast<std::uint32_t>(last);
  out.space_before = units[from].space_before() && !units[from].text().empty();
  cues.push_back(std::move(out));
}

// Each cut is planned over what remains, with the ideal size worked out again: if 70 characters
// are left for one last cut, it aims at 35, whatever the first piece took.
std::vector<std::size_t> split_span_into_pieces(std::size_t first, std::size_t last, std::size_t k,
                                                const UnitSpan& span, std::size_t max_lines,
                                                std::size_t max_chars_per_line) {
  const std::size_t cap = saturating_mul(max_lines, max_chars_per_line);
  const std::size_t tail_min = tail_minimum(cap);
  std::vector<std::size_t> cuts;
  std::size_t a = first;
  for (std::size_t i = 0; i < k && a < last; ++i) {
    auto cut = first_piece_cut(a, last, k - i, span, cap, tail_min);
    if (!cut) break;
    cuts.push_back(*cut);
    a = *cut + 1;
  }
  return cuts;
}

std::optional<std::size_t> find_best_break(std::size_t s, std::size_t e, std::size_t length, const UnitSpan& span,
                                           const SegmentationConfig& config) {
  if (length == 0) return std::nullopt;
  std::optional<std::size_t> best;
  std::uint8_t best_rank = kUnranked;
  std::int64_t best_key = 0;
  const double middle = static_cast<double>(s) + static_cast<double>(length) * 0.5;
  for (std::size_t j = s; j <= e; ++j) {
    if (!span.has_candidate(j) || span.hard(j)) continue;
    const std::uint8_t rank = span.rank(j);
    // Soft pauses (4), word boundaries (5) and unranked kinds are too weak to end a cue that has
    // not reached a limit.
    if (rank > 3) continue;
    const double position = static_cast<double>(j - s) / static_cast<double>(length);
    if (position < config.cut_window_start || position > config.cut_window_end) continue;
    if (!has_enough_tail(j, e, span, config.min_tail_chars, config.min_tail_ms)) continue;
    const std::int64_t key = closeness_key(j, middle);
    // Rank outweighs position: within the window a sentence end at 3 beats a comma at the exact
    // middle, 5. Equal rank and distance keep the earlier cut.
    if (!best || rank < best_rank || (rank == best_rank && key < best_key)) {
      best = j;
      best_rank = rank;
      best_key = key;
    }
  }
  return best;
}

bool has_enough_tail(std::size_t cut, std::size_t end_unit, const UnitSpan& span, std::size_t min_tail_chars,
                     double min_tail_ms) {
  const std::size_t n = span.units.size();
  // With nothing after the cut there is no tail that could be too short.
  if (cut >= end_unit || cut + 1 >= n) return true;
  const std::size_t t = std::min(end_unit, n - 1);
  return span.counter.count(cut + 1, t) >= min_tail_chars && min_tail_ms <= span.duration_ms(cut + 1, t);
}

std::vector<EngineCue> resolve_cues(const UnitSpan& span, const std::vector<ClauseGroup>& groups,
                                    const SegmentationConfig& config) {
  // Every cue holds at least one unit of its own, so this many never move:
  // a growing list would at its last doubling hold three times the cues,
  // and the pages of the room never filled are never touched.
  std::vector<EngineCue> cues;
  cues.reserve(span.units.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const ClauseGroup& group = groups[g];
    // Skipped groups still use up their index, so the clause_group_index values of the cues can
    // have gaps.
    if (group.start_unit >= group.end_unit || group.start_unit >= span.units.size()) continue;
    // One new id per group, shared by all its cues.
    GroupResolver(span, config, group, g, random_uuid_v4(), cues).run();
  }
  return cues;
}

std::vector<EngineCue> resolve_cues(const std::vector<LexicalUnit>& units,
                                    const std::vector<BoundaryCandidate>& candidates,
                                    const std::vector<ClauseGroup>& groups, const SegmentationConfig& config,
                                    const UnitTextCounter& counter) {
  // The temporary span lives until the call returns, and the cues keep no reference to it.
  return resolve_cues(UnitSpan(units, candidates, counter), groups, config);
}

std::vector<EngineCue> resolve_cues(const std::vector<LexicalUnit>& units,
                                    const std::vector<BoundaryCandidate>& candidates,
                                    const std::vector<ClauseGroup>& groups, const SegmentationConfig& config) {
  const PrefixGraphemeCounter counter(units);
  return resolve_cues(units, candidates, groups, config, counter);
}

}  // namespace tessaline::engine
