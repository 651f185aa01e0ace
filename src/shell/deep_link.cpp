/*
 * Decides whether a launch carried a link for one of the given schemes. The scheme is checked and
 * lower-cased for the comparison, while the link itself is returned exactly as it was passed.
 */
#include "shell/deep_link.hpp"

#include <algorithm>
#include <cctype>

namespace tessaline::shell {
namespace {

// RFC 3986 scheme: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), case-insensitive.
std::optional<std::string> url_scheme(const std::string& text) {
  auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    unsigned char c = text[i];
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    // "MyApp:Open" yields "myapp", so an entry in `schemes` matches only if it is written in lower
    // case.
    scheme.push_back(static_cast<char>(std::tolower(c)));
  }
  // Runs over the whole text, so "myapp:a b" is refused although its scheme is valid.
  for (unsigned char c : text)
    if (c <= 0x20 || c == 0x7F) return std::nullopt;  // whitespace or control characters: not a URL
  return scheme;
}

}  // namespace

std::optional<std::string> deep_link_from_args(const std::vector<std::string>& args,
                                               const std::vector<std::string>& schemes) {
  if (args.size() != 2) return std::nullopt;
  auto scheme = url_scheme(args[1]);
  if (!scheme || std::find(schemes.begin(), schemes.end(), *scheme) == schemes.end()) return std::nullopt;
  return args[1];
}

}  // namespace tessaline::shell
