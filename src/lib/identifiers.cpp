/*
 * Tests an id byte by byte against a fixed ASCII set and returns an owned copy, or a failure that
 * opens with the caller's field name.
 */
#include "lib/identifiers.hpp"

namespace tessaline {

Result<std::string> validate_path_segment(std::string_view value, std::string_view field_name) {
  if (value.empty()) return fail(std::string(field_name) + " cannot be empty");
  for (char c : value) {
    // Explicit ranges keep the answer independent of the locale; '.' and '/' are refused, so
    // "../x" fails at its first byte.
    bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!allowed) return fail(std::string(field_name) + " contains unsupported characters");
  }
  return std::string(value);
}

}  // namespace tessaline
