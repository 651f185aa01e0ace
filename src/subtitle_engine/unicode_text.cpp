#include "subtitle_engine/unicode_text.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace tessaline::engine {
namespace {

bool is_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Break iterators keep the text and position they work on, so each thread
// gets its own; creation copies ICU's cached rules once per thread.
icu::BreakIterator* thread_iterator(bool words) {
  thread_local std::unique_ptr<icu::BreakIterator> characters;
  thread_local std::unique_ptr<icu::BreakIterator> word_breaks;
  auto& slot = words ? word_breaks : characters;
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(words ? icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status)
                     : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) slot.reset();
  }
  return slot.get();
}

// Runs `visit` on every boundary offset after 0 of the UTF-8 text.
template <class Visit>
bool for_each_boundary(bool words, std::string_view text, Visit visit) {
  icu::BreakIterator* it = thread_iterator(words);
  if (it == nullptr || text.size() > static_cast<std::size_t>(INT32_MAX)) return false;
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_FAILURE(status)) return false;
  it->setText(ut, status);
  if (U_FAILURE(status)) {
    utext_close(ut);
    return false;
  }
  it->first();
  for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next()) visit(static_cast<std::size_t>(b));
  // The iterator keeps its own copy of the UText; leave it on an empty text
  // so no pointer into `text` outlives the call.
  UText* empty = utext_openUTF8(nullptr, "", 0, &status);
  it->setText(empty, status);
  utext_close(empty);
  utext_close(ut);
  return true;
}

}  // namespace

char32_t first_char(std::string_view text) { return text.empty() ? 0 : decode_char_at(text, 0).value; }

char32_t last_char(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t begin = text.size() - 1;
  while (begin > 0 && text.size() - begin < 4 && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
  // Step back over at most three continuation bytes to the character's start.
  DecodedChar c = decode_char_at(text, begin);
  while (begin + c.length < text.size()) {  // an ill-formed tail: take its last byte
    begin += c.length;
    c = decode_char_at(text, begin);
  }
  return c.value;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  for_each_char(text, [&](const DecodedChar& c) {
    if (!is_white_space(c.value)) {
      begin = std::min(begin, c.offset);
      end = c.offset + c.length;
    }
    return true;
  });
  if (begin >= end) return text.substr(text.size());
  return text.substr(begin, end - begin);
}

std::size_t grapheme_count(std::string_view text) {
  if (text.empty()) return 0;
  if (is_ascii(text)) {
    // In ASCII only CR LF forms a cluster of more than one character.
    std::size_t count = text.size();
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (text[i - 1] == '\r' && text[i] == '\n') --count;
    }
    return count;
  }
  std::size_t count = 0;
  if (!for_each_boundary(false, text, [&](std::size_t) { ++count; })) return decode_utf8(text).size();
  return count;
}

std::vector<std::size_t> word_boundaries(std::string_view text) {
  std::vector<std::size_t> out{0};
  if (text.empty()) return out;
  if (!for_each_boundary(true, text, [&](std::size_t b) { out.push_back(b); })) {
    out.resize(1);
    out.push_back(text.size());
  }
  return out;
}

std::string to_lower(std::string_view text) {
  // ICU strings hold at most 2^31 units; a longer text is lowered in ASCII only.
  if (is_ascii(text) || text.size() > static_cast<std::size_t>(INT32_MAX)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  s.toLower(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

}  // namespace tessaline::engine
