#pragma once
// The release document of the update feed.
#include <optional>
#include <string>

#include "lib/json.hpp"
#include "lib/result.hpp"
#include "updater/version.hpp"

namespace tessaline::updater {

struct Release {
  std::string version;  // as the feed writes it
  SemVer semver;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;        // the archive's address
  std::string signature;  // Base64 of the .minisig text
  Json raw;
};

// The platform name under "platforms" that this build installs, e.g. "linux-x86_64".
std::string current_platform();

// Reads {version, notes, pub_date, platforms{<platform>: {url, signature}}} or the
// same with url and signature at the top level.
Result<Release> parse_release(const Json& doc, const std::string& platform);

}  // namespace tessaline::updater
