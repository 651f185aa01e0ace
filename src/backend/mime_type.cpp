/*
 * Checks a media type in one pass from left to right, without changing or copying it.
 * check_mime_type states the grammar as a series of Scanner calls; each call moves the position
 * past what it accepts, or fails with a message naming what was expected there.
 */
#include "backend/mime_type.hpp"

#include <cstdio>
#include <string>

namespace tessaline::backend {
namespace {

bool is_token_char(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= '0' && u <= '9') return true;
  // Setting bit 0x20 folds upper case onto lower case: 'A' is 0x41 and becomes 0x61, 'a'.
  if ((u | 0x20) >= 'a' && (u | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }
  // The caller must have ruled out at_end() first, since there is no bounds check here.
  char peek() const { return text_[pos_]; }
  void skip_whitespace() {
    while (!at_end() && (peek() == ' ' || peek() == '\t')) ++pos_;
  }

  Result<void> token(std::string_view what) {
    std::size_t start = pos_;
    while (!at_end() && is_token_char(peek())) ++pos_;
    // No progress means an empty token, so "/wav" fails for want of a type.
    if (pos_ == start) return fail(unexpected(what));
    return {};
  }

  Result<void> expect(char c, std::string_view what) {
    if (at_end() || peek() != c) return fail(unexpected(what));
    ++pos_;
    return {};
  }

  // Must be called with the position on the opening quote, which is skipped unchecked.
  Result<void> quoted_string() {
    ++pos_;  // opening quote
    while (!at_end()) {
      unsigned char c = static_cast<unsigned char>(peek());
      if (c == '"') {
        ++pos_;
        return {};
      }
      // The character after a backslash is taken literally, so \" does not close the string. It
      // still has to pass the control character test below.
      if (c == '\\') {
        ++pos_;
        if (at_end()) break;
        c = static_cast<unsigned char>(peek());
      }
      if ((c < 0x20 && c != '\t') || c == 0x7f) return fail(unexpected("a quoted character"));
      ++pos_;
    }
    return fail("unterminated quoted string");
  }

  // Positions are byte offsets from zero: "audio/ wav" gives "invalid character ' ' at position 6,
  // expected a subtype".
  std::string unexpected(std::string_view what) const {
    if (at_end()) return "unexpected end of input, expected " + std::string(what);
    unsigned char c = static_cast<unsigned char>(peek());
    char shown[16];
    if (c >= 0x20 && c < 0x7f) {
      std::snprintf(shown, sizeof shown, "'%c'", c);
    } else {
      std::snprintf(shown, sizeof shown, "byte 0x%02x", c);
    }
    return "invalid character " + std::string(shown) + " at position " + std::to_string(pos_) + ", expected " +
           std::string(what);
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

Result<void> check_mime_type(std::string_view text) {
  Scanner s(text);
  TL_CHECK(s.token("a type"));
  TL_CHECK(s.expect('/', "'/'"));
  TL_CHECK(s.token("a subtype"));
  // Each round takes one parameter. Once a round has begun it must finish, so a trailing space or
  // a trailing ';' is an error.
  while (!s.at_end()) {
    s.skip_whitespace();
    TL_CHECK(s.expect(';', "';'"));
    s.skip_whitespace();
    TL_CHECK(s.token("a parameter name"));
    TL_CHECK(s.expect('=', "'='"));
    if (!s.at_end() && s.peek() == '"') {
      TL_CHECK(s.quoted_string());
    } else {
      TL_CHECK(s.token("a parameter value"));
    }
  }
  return {};
}

}  // namespace tessaline::backend
