/*
 * Decodes, encodes and checks UTF-8 on top of ICU's macros. The reading functions step through the
 * text with next_at, which reports a character and its byte length, or a negative value for an
 * ill-formed sequence. They differ in what they do with that negative value: substitute U+FFFD, or
 * answer false.
 */
#include "lib/utf8_text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <limits>

namespace tessaline {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// ICU's index type is 32-bit: decode from a window that starts at `offset`.
// A character is at most four bytes, so the window never cuts one short.
UChar32 next_at(std::string_view text, std::size_t offset, std::size_t& length) {
  // Precondition: offset is below text.size(); the subtraction would otherwise wrap, or the window
  // would be empty and the macro would still read a byte.
  const std::size_t window = std::min<std::size_t>(text.size() - offset, 4);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + offset);
  int32_t i = 0;
  UChar32 c = 0;
  // Moves i past what it consumed, at least one byte even on an error, so loops that add length
  // come to an end.
  U8_NEXT(bytes, i, static_cast<int32_t>(window), c);
  length = static_cast<std::size_t>(i);
  return c;
}

}  // namespace

DecodedChar decode_char_at(std::string_view text, std::size_t offset) {
  std::size_t length = 0;
  UChar32 c = next_at(text, offset, length);
  return {c < 0 ? kReplacement : static_cast<char32_t>(c), offset, length};
}

std::vector<DecodedChar> decode_utf8(std::string_view text) {
  std::vector<DecodedChar> out;
  for_each_char(text, [&](const DecodedChar& c) {
    out.push_back(c);
    // True asks for_each_char to go on to the next character.
    return true;
  });
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  char buffer[U8_MAX_LENGTH];
  int32_t length = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<std::uint8_t*>(buffer), length, U8_MAX_LENGTH, static_cast<UChar32>(c), error);
  // ICU sets the error for surrogates and for values above U+10FFFF, which have no UTF-8 form;
  // U+FFFD is appended instead.
  if (error) {
    out += kReplacementUtf8;
    return;
  }
  out.append(buffer, static_cast<std::size_t>(length));
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    if (next_at(text, i, length) < 0) return false;
    i += length;
  }
  return true;
}

std::string to_utf8_lossy(std::string_view text) {
  std::string out;
  // A starting size, not a bound: each bad byte grows to three.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    if (next_at(text, i, length) < 0) {
      out += kReplacementUtf8;
      // Steps one byte, not length, so each bad byte gets its own mark. A text ending in the
      // cut-off pair E2 82 yields two U+FFFD here, but a single character of length 2 from
      // decode_utf8.
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

bool is_blank_text(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    UChar32 c = next_at(text, i, length);
    // The sign is tested first, since an ill-formed sequence has no character to classify.
    if (c < 0 || !is_white_space(static_cast<char32_t>(c))) return false;
    i += length;
  }
  return true;
}

}  // namespace tessaline
