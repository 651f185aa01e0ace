#include "subtitle_engine/unit_text_counter.hpp"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

#include "subtitle_engine/lexical_units.hpp"
#include "subtitle_engine/unicode_text.hpp"

namespace tessaline::engine {

namespace {

// Break iterators keep state: one per thread. Null when ICU cannot give one.
icu::BreakIterator* character_iterator() {
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) it.reset();
    return it;
  }();
  return iterator.get();
}

// Owns a UText over UTF-8 bytes; positions reported are byte offsets.
class Utf8Text {
 public:
  explicit Utf8Text(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    ut_ = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
      utext_close(ut_);
      ut_ = nullptr;
    }
  }
  ~Utf8Text() { utext_close(ut_); }
  Utf8Text(const Utf8Text&) = delete;
  Utf8Text& operator=(const Utf8Text&) = delete;
  UText* get() { return ut_; }

 private:
  UText* ut_ = nullptr;
};

// The character iterator set on `text`, or null when ICU fails; the callers
// then count code points, as grapheme_count does.
icu::BreakIterator* iterate(Utf8Text& text) {
  icu::BreakIterator* it = character_iterator();
  if (it == nullptr || text.get() == nullptr) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  it->setText(text.get(), status);
  return U_FAILURE(status) ? nullptr : it;
}

// Visits the end of every code point of `text`, offset by `base`, while visit returns true.
template <class Visit>
void for_each_code_point_end(std::string_view text, std::size_t base, Visit visit) {
  for_each_char(text, [&](const DecodedChar& c) { return visit(base + c.offset + c.length); });
}

std::size_t display_size(const UnitTexts& u) {
  const auto parts = u.parts();
  return parts.leading.size() + parts.text.size() + parts.trailing.size();
}
std::size_t display_size(const LexicalUnit& u) { return display_size(u.unit_texts()); }

// Visits every cluster boundary of `text` after 0, in order, up to and
// including its length.
template <class Visit>
void for_each_grapheme_boundary(std::string_view text, Visit visit) {
  if (text.empty()) return;
  Utf8Text ut(text);
  icu::BreakIterator* it = iterate(ut);
  if (it == nullptr) {
    for_each_code_point_end(text, 0, [&](std::size_t end) {
      visit(end);
      return true;
    });
    return;
  }
  for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) visit(static_cast<std::size_t>(p));
}

}  // namespace

std::vector<std::size_t> grapheme_boundaries(std::string_view text) {
  std::vector<std::size_t> out;
  out.reserve(text.size() + 1);  // at most one boundary per byte; untouched pages cost nothing
  out.push_back(0);
  for_each_grapheme_boundary(text, [&](std::size_t boundary) { out.push_back(boundary); });
  return out;
}

namespace {

template <class Unit>
std::vector<std::uint64_t> prefix_counts(const std::vector<Unit>& units) {
  // First the end offset of every prefix in the joined text, then, in place,
  // its count. A prefix keeps every boundary the whole text has before its
  // end (a boundary depends on the characters around it only), and its end
  // is one more: boundaries strictly inside, plus one.
  std::string text;
  std::size_t upper_size = 0;
  for (const auto& unit : units) upper_size += display_size(unit) + 1;
  text.reserve(upper_size);  // doubling a long text's buffer leaves its old blocks behind
  std::vector<std::uint64_t> counts(units.size() + 1, 0);
  for (std::size_t k = 0; k < units.size(); ++k) {
    append_token_text(text, units[k]);
    counts[k + 1] = text.size();
  }
  std::size_t k = 1;
  std::uint64_t inside = 0;  // boundaries seen before the current end
  auto settle_ends_up_to = [&](std::size_t boundary) {
    for (; k < counts.size() && counts[k] <= boundary; ++k) counts[k] = counts[k] == 0 ? 0 : inside + 1;
  };
  auto on_boundary = [&](std::size_t boundary) {
    settle_ends_up_to(boundary);
    ++inside;
    return true;
  };
  for_each_grapheme_boundary(text, on_boundary);
  settle_ends_up_to(text.size());
  return counts;
}

}  // namespace

std::vector<std::uint64_t> prefix_grapheme_counts(const std::vector<LexicalUnit>& units) {
  return prefix_counts(units);
}
std::vector<std::uint64_t> prefix_grapheme_counts(const std::vector<UnitTexts>& units) { return prefix_counts(units); }

std::size_t grapheme_count_appended(std::string_view head, std::size_t head_count, std::string_view tail) {
  if (head.empty() || head_count == 0) return grapheme_count(std::string(head) + std::string(tail));
  if (tail.empty()) return head_count;
  std::size_t last_start = 0;
  {
    Utf8Text ut(head);
    icu::BreakIterator* it = iterate(ut);
    if (it == nullptr) {
      last_start = head.size() - 1;
      while (last_start > 0 && (static_cast<unsigned char>(head[last_start]) & 0xC0) == 0x80) --last_start;
    } else {
      it->last();
      int32_t p = it->previous();
      if (p != icu::BreakIterator::DONE) last_start = static_cast<std::size_t>(p);
    }
  }
  std::string rest(head.substr(last_start));
  rest.append(tail);
  return head_count - 1 + grapheme_count(rest);
}

PrefixGraphemeCounter::PrefixGraphemeCounter(const std::vector<LexicalUnit>& units) : units_(units) {
  const std::size_t n = units.size();
  // Only the boundaries are kept: counting never reads the text. Sized at
  // once, since doubling a long text's buffer leaves its old blocks behind.
  std::string text;
  std::size_t upper_size = 0;
  for (const auto& unit : units) upper_size += display_size(unit) + 1;
  text.reserve(upper_size);
  const bool narrow = upper_size <= UINT32_MAX;
  if (narrow) {
    narrow_starts_.resize(n);
  } else {
    wide_starts_.resize(n);
  }
  for (std::size_t k = 0; k < n; ++k) {
    append_token_text(text, units[k]);
    const std::size_t start = text.size() - std::min(display_size(units[k]), text.size());
    if (narrow) {
      narrow_starts_[k] = static_cast<std::uint32_t>(start);
    } else {
      wide_starts_[k] = start;
    }
  }
  // Only a text with units that show nothing needs the table.
  bool any_hidden = false;
  for (std::size_t k = 0; k < n && !any_hidden; ++k) any_hidden = display_size(units[k]) == 0;
  if (any_hidden) {
    next_shown_.assign(n + 1, n);
    for (std::size_t k = n; k-- > 0;) next_shown_[k] = display_size(units[k]) > 0 ? k : next_shown_[k + 1];
  }

  bounds_ = PositionSet(text.size());
  bounds_.add(0);
  for_each_grapheme_boundary(text, [&](std::size_t pos) { bounds_.add(pos); });
  bounds_.seal();

  for (std::size_t k = 0; k < n; ++k) {
    if (bounds_.contains(start_of(k)) || display_size(units[k]) == 0) continue;
    std::string_view rest(text);
    rest.remove_prefix(start_of(k));
    Utf8Text ut(rest);
    std::vector<std::size_t> local;
    auto keep = [&](std::size_t pos) {
      local.push_back(pos);
      return !bounds_.contains(pos);
    };
    icu::BreakIterator* it = iterate(ut);
    if (it == nullptr) {
      for_each_code_point_end(rest, start_of(k), keep);
    } else {
      for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) {
        if (!keep(start_of(k) + static_cast<std::size_t>(p))) break;
      }
    }
    resync_.emplace(k, std::move(local));
  }
}

std::size_t PrefixGraphemeCounter::end_of(std::size_t k) const { return start_of(k) + display_size(units_[k]); }

void PositionSet::seal() {
  before_.resize(bits_.size());
  std::uint64_t sum = 0;
  for (std::size_t w = 0; w < bits_.size(); ++w) {
    before_[w] = sum;
    sum += static_cast<std::uint64_t>(__builtin_popcountll(bits_[w]));
  }
}

std::size_t PositionSet::rank(std::size_t pos) const {
  if (bits_.empty()) return 0;
  const std::size_t w = pos / 64;
  if (w >= bits_.size()) return static_cast<std::size_t>(before_.back() + __builtin_popcountll(bits_.back()));
  const unsigned shift = 63 - static_cast<unsigned>(pos % 64);  // keep bits 0..pos%64
  return static_cast<std::size_t>(before_[w] + __builtin_popcountll((bits_[w] << shift) >> shift));
}

std::size_t PrefixGraphemeCounter::count(std::size_t a, std::size_t b) const {
  const std::size_t n = units_.size();
  if (b < a || a >= n) return 0;
  b = std::min(b, n - 1);
  const std::size_t f = next_shown_.empty() ? a : next_shown_[a];
  if (f > b) return 0;
  const std::size_t y = end_of(b);
  if (bounds_.contains(start_of(f))) return end_rank(b) - bounds_.rank(start_of(f)) + 1;
  const auto& local = resync_.at(f);
  const std::size_t q = local.back();
  if (y <= q) return static_cast<std::size_t>(std::lower_bound(local.begin(), local.end(), y) - local.begin()) + 1;
  return (local.size() - 1) + 1 + (end_rank(b) - bounds_.rank(q)) + 1;
}

}  // namespace tessaline::engine
