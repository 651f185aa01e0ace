/*
 * Turns version text into a SemVer and ranks two of them. parse_semver peels the text from the
 * outside in: the leading v, then the build metadata, then the pre-release part; what remains must
 * be exactly three dot-separated numbers. Failures quote the text as it was first given. compare
 * does no checking of its own and takes the identifiers as parsing leaves them.
 */
#include "updater/version.hpp"

#include <charconv>

namespace tessaline::updater {
namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The digit check rejects an empty part and signs, and the length test lets "0" through but not
// "01". from_chars then reports a number too large for the type as an error instead of wrapping.
Result<unsigned long long> parse_number(std::string_view part, std::string_view whole) {
  unsigned long long n = 0;
  if (!all_digits(part) || (part.size() > 1 && part[0] == '0'))
    return fail("invalid version \"" + std::string(whole) + "\"");
  auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
  if (ec != std::errc() || ptr != part.data() + part.size())
    return fail("invalid version \"" + std::string(whole) + "\"");
  return n;
}

// Empty pieces are kept: "1..2" gives three parts with an empty middle, and an empty string gives
// one empty part. The callers rely on this to reject stray dots.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    auto pos = s.find(sep, start);
    out.push_back(s.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
    if (pos == std::string_view::npos) break;
    start = pos + 1;
  }
  return out;
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
  std::string_view whole = text;
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
  // The metadata goes before the dash is looked for, so in "1.0.0+a-b" the dash isn't taken for a
  // pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) text = text.substr(0, plus);
  std::string_view pre;
  // The first dash splits, so "1.0.0-rc-1" has the single identifier "rc-1".
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    pre = text.substr(dash + 1);
    text = text.substr(0, dash);
    // Without this, "1.0.0-" would pass as the release 1.0.0.
    if (pre.empty()) return fail("invalid version \"" + std::string(whole) + "\"");
  }
  auto parts = split(text, '.');
  if (parts.size() != 3) return fail("invalid version \"" + std::string(whole) + "\"");
  SemVer v;
  TL_TRY(v.major, parse_number(parts[0], whole));
  TL_TRY(v.minor, parse_number(parts[1], whole));
  TL_TRY(v.patch, parse_number(parts[2], whole));
  if (!pre.empty()) {
    for (auto id : split(pre, '.')) {
      if (id.empty()) return fail("invalid version \"" + std::string(whole) + "\"");
      for (char c : id) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!ok) return fail("invalid version \"" + std::string(whole) + "\"");
      }
      v.pre.emplace_back(id);
    }
  }
  return v;
}

std::strong_ordering compare(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  if (a.pre.empty() && b.pre.empty()) return std::strong_ordering::equal;
  if (a.pre.empty()) return std::strong_ordering::greater;
  if (b.pre.empty()) return std::strong_ordering::less;
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    const auto& x = a.pre[i];
    const auto& y = b.pre[i];
    bool xn = all_digits(x), yn = all_digits(y);
    if (xn && yn) {
      // Digit strings are compared by length first and then as text, which needs no conversion
      // that could overflow: "2" sorts before "10" because one digit is fewer than two.
      if (x.size() != y.size()) return x.size() <=> y.size();
      if (auto c = x <=> y; c != 0) return c;
    } else if (xn != yn) {
      // A numeric identifier ranks below one with letters or dashes.
      return xn ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x <=> y; c != 0) {
      return c;
    }
  }
  // All shared identifiers are equal here, so the shorter list comes first: alpha before alpha.1.
  return a.pre.size() <=> b.pre.size();
}

}  // namespace tessaline::updater
