#pragma once
// Semantic versions as the update feed writes them ("1.5.2", "v1.6.0-beta.1").
#include <compare>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

namespace tessaline::updater {

struct SemVer {
  unsigned long long major = 0;
  unsigned long long minor = 0;
  unsigned long long patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers; empty for a release
};

// Accepts an optional leading "v"; build metadata after "+" is ignored.
Result<SemVer> parse_semver(std::string_view text);

// Precedence order of semantic versioning (a pre-release sorts before its release).
std::strong_ordering compare(const SemVer& a, const SemVer& b);

}  // namespace tessaline::updater
