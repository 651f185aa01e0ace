/*
 * Fills one AppConfig from constants, build-time macros and the capability table, checking the
 * values that have a syntax as it goes. build_app_config returns at the first check that fails, so
 * a caller gets either a complete configuration or an error. deep_link_schemes later reads back
 * the plugin settings stored there.
 */
#include "config/app_config.hpp"

#include <algorithm>
#include <charconv>
#include <regex>

#include "config/capability_table.hpp"
#include "lib/app_dirs.hpp"

#ifndef TESSALINE_UPDATE_HOST
// Used only when the build does not define the host. Names under .invalid are reserved and never
// resolve.
#define TESSALINE_UPDATE_HOST "updates.tessaline.invalid"
#endif
#ifndef TESSALINE_UPDATER_PUBKEY
#define TESSALINE_UPDATER_PUBKEY ""
#endif

namespace tessaline::config {
namespace {

Result<void> parse_semver(const std::string& text, PackageInfo& out) {
  // Exactly three numbers without leading zeros: "1.20.3" passes, while "01.2.3" and "1.2.3-beta"
  // do not.
  static const std::regex semver(R"(^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)$)");
  std::smatch m;
  if (!std::regex_match(text, m, semver)) return fail("invalid semantic version: " + text);
  out.major = std::stoi(m[1]);
  out.minor = std::stoi(m[2]);
  out.patch = std::stoi(m[3]);
  return {};
}

Result<void> check_url(const std::string& text) {
  static const std::regex url(R"(^[a-z][a-z0-9+.-]*://[^\s/]+(/\S*)?$)");
  if (!std::regex_match(text, url)) return fail("invalid URL: " + text);
  return {};
}

Result<void> check_window_pattern(const std::string& pattern) {
  if (pattern.empty()) return fail("empty window pattern");
  return {};
}

}  // namespace

std::vector<std::string> deep_link_schemes(const AppConfig& config) {
  std::vector<std::string> out;
  auto it = config.plugins.find("deep-link");
  if (it == config.plugins.end()) return out;
  // Relies on a deep-link entry having "desktop" with "schemes" in it, as build_app_config writes
  // it. Without a deep-link entry the function has already returned an empty list.
  const Json& schemes = (*it)["desktop"]["schemes"];
  for (const auto& s : schemes)
    if (s.is_string()) out.push_back(s.get<std::string>());
  return out;
}

Result<AppConfig> build_app_config(std::span<const EmbeddedAsset> assets) {
  AppConfig c;
  c.product_name = "Tessaline";
  c.version = TESSALINE_VERSION;
  c.identifier = kApplicationId;

  WindowConfig main;
  main.label = "main";
  main.url = "index.html";
  main.title = "Tessaline";
  main.width = 1440;
  main.height = 900;
  main.min_width = 1200;
  main.min_height = 800;
  c.windows.push_back(main);

  c.asset_protocol_scope = {"$HOME/**"};
  c.dev_url = "http://localhost:1420/";
  TL_CHECK(check_url(c.dev_url));
  c.frontend_dist = "../dist";

  const std::string update_endpoint =
      std::string("https://") + TESSALINE_UPDATE_HOST + "/storage/v1/object/public/app-updates/latest.json";
  TL_CHECK(check_url(update_endpoint));
  c.plugins = Json::object();
  // A braced list of key and value pairs becomes a JSON object; Json::array is spelled out so that
  // the lists stay arrays.
  c.plugins["deep-link"] = Json{{"desktop", Json{{"schemes", Json::array({"tessaline"})}}}, {"mobile", Json::array()}};
  c.plugins["updater"] = Json{{"endpoints", Json::array({update_endpoint})}, {"pubkey", TESSALINE_UPDATER_PUBKEY}};

  c.package.name = "Tessaline";
  c.package.version = c.version;
  c.package.authors = "Tessaline";
  c.package.description = "Tessaline desktop app";
  c.package.crate_name = "tessaline-desktop";
  // Splits the version text into major, minor and patch, so the text must be set before this call.
  TL_CHECK(parse_semver(c.package.version, c.package));

  // Only a view is kept, so the asset table must outlive the configuration.
  c.assets = assets;
  c.capability = resolved_capability();
  // An empty pattern anywhere in the allowed commands fails the whole build of the configuration.
  for (const auto& cmd : c.capability.allowed)
    for (const auto& grant : cmd.grants)
      for (const auto& w : grant.windows) TL_CHECK(check_window_pattern(w));
  return c;
}

}  // namespace tessaline::config
