#pragma once
// Checks on text read from files and paths.
#include <string>
#include <string_view>

namespace tessaline {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// True for empty text or text made only of characters with the Unicode
// White_Space property. The text must be valid UTF-8.
bool is_blank_text(std::string_view text);

// The text with every malformed sequence replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view text);

}  // namespace tessaline
