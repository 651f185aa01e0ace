#include "subtitle_engine/clause_grouping.hpp"

#include "subtitle_engine/lexical_units.hpp"
#include "subtitle_engine/unicode_text.hpp"

namespace tessaline::engine {
namespace {

constexpr std::size_t kShortTextClusters = 15;

// Whether the joined text of a growing unit range is still short. Appending
// never lowers a grapheme count, so once the text is long it stays long and
// is no longer built: the grouping stays linear in the number of units.
class RangeText {
 public:
  void extend(const std::vector<LexicalUnit>& units, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && is_short_; ++i) {
      append_token_text(text_, units[i]);
      if (grapheme_count(text_) >= kShortTextClusters) {
        is_short_ = false;
        text_.clear();
      }
    }
  }
  bool is_short() const { return is_short_; }

 private:
  std::string text_;
  bool is_short_ = true;
};

struct DraftGroup {
  ClauseGroup group;
  bool is_short = false;
};

}  // namespace

std::vector<ClauseGroup> group_clauses(const std::vector<LexicalUnit>& units, const std::vector<ClauseSegment>& clauses,
                                       const SegmentationConfig& config) {
  const double hard_pause = config.hard_pause_ms / 1000.0;
  const double short_clause = config.short_clause_ms / 1000.0;
  auto duration = [&](const ClauseGroup& g) { return units[g.end_unit - 1].end - units[g.start_unit].start; };
  auto gap = [&](std::size_t earlier_end, std::size_t later_start) {
    return units[later_start].start - units[earlier_end - 1].end;
  };

  // Forward: a short clause absorbs the clauses after it until it is long enough.
  std::vector<DraftGroup> drafts;
  std::size_t i = 0;
  while (i < clauses.size()) {
    const ClauseSegment& head = clauses[i];
    if (head.start_unit >= head.end_unit || head.end_unit > units.size()) {
      ++i;  // not a unit range of this list
      continue;
    }
    ClauseGroup group{head.speaker, head.start_unit, head.end_unit, head.sentence_index};
    RangeText text;
    text.extend(units, group.start_unit, group.end_unit);
    auto is_short = [&] { return text.is_short() || duration(group) < short_clause; };
    std::size_t k = i + 1;
    if (is_short()) {
      while (k < clauses.size()) {
        const ClauseSegment& next = clauses[k];
        if (next.sentence_index != group.sentence_index || next.speaker != group.speaker) break;
        if (next.start_unit >= next.end_unit || next.end_unit > units.size()) break;
        if (gap(group.end_unit, next.start_unit) >= hard_pause) break;
        text.extend(units, group.end_unit, next.end_unit);
        group.end_unit = next.end_unit;
        ++k;
        if (!is_short()) break;
      }
    }
    drafts.push_back({std::move(group), is_short()});
    i = k;
  }

  std::vector<ClauseGroup> out;
  out.reserve(drafts.size());
  if (drafts.size() < 2) {
    for (auto& d : drafts) out.push_back(std::move(d.group));
    return out;
  }
  // Backward: a group still short joins the group before it.
  out.push_back(std::move(drafts[0].group));
  for (std::size_t g = 1; g < drafts.size(); ++g) {
    ClauseGroup& last = out.back();
    const DraftGroup& d = drafts[g];
    if (d.is_short && d.group.sentence_index == last.sentence_index && d.group.speaker == last.speaker &&
        gap(last.end_unit, d.group.start_unit) < hard_pause) {
      last.end_unit = d.group.end_unit;
    } else {
      out.push_back(d.group);
    }
  }
  return out;
}

}  // namespace tessaline::engine
