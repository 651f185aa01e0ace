/*
 * Joins fetching, feed parsing, signature check and install into two calls. The Release that check
 * returns carries the url and signature that download_and_install uses, and the archive stays in
 * memory between verification and unpacking.
 */
#include "updater/updater.hpp"

#include "lib/json_text.hpp"
#include "updater/minisign.hpp"

namespace tessaline::updater {

Result<std::optional<Release>> check(const UpdaterSettings& settings) {
  TL_TRY(auto current, parse_semver(settings.current_version));
  if (settings.endpoints.empty()) return fail("the updater has no endpoint configured");
  std::string last_error;
  // Only a failed fetch or invalid JSON moves on to the next endpoint. The first document that
  // parses decides the result, even if it lacks a field or offers nothing newer.
  for (const auto& endpoint : settings.endpoints) {
    FetchOptions options;
    options.ca_file = settings.ca_file;
    options.timeout_seconds = 30;
    auto body = fetch_https(endpoint, options);
    if (!body) {
      last_error = "failed to fetch the update feed: " + body.error();
      continue;
    }
    auto doc = parse_json_text(std::string_view(reinterpret_cast<const char*>(body->data()), body->size()));
    if (!doc) {
      last_error = "failed to parse the updater response: invalid JSON";
      continue;
    }
    TL_TRY(auto release, parse_release(*doc, settings.platform));
    // With 1.4.0 running, a feed at 1.4.0 or 1.3.9 gives an empty optional, which is success and
    // not an error.
    if (compare(release.semver, current) <= 0) return std::optional<Release>{};
    return std::optional<Release>{std::move(release)};
  }
  return fail(last_error);
}

Result<void> download_and_install(const UpdaterSettings& settings, const Release& release,
                                  const DownloadEvents& events) {
  // The key is parsed before the download, so a bad setting fails without network traffic.
  auto key_text = decode_base64_text(settings.pubkey);
  if (!key_text) return fail("invalid updater public key: " + key_text.error());
  TL_TRY(auto key, parse_public_key(*key_text));

  FetchOptions options;
  options.ca_file = settings.ca_file;
  options.on_start = events.on_start;
  options.on_chunk = events.on_chunk;
  auto archive = fetch_https(release.url, options);
  if (!archive) return fail("failed to download the update: " + archive.error());

  auto sig_text = decode_base64_text(release.signature);
  if (!sig_text) return fail("invalid update signature: " + sig_text.error());
  TL_TRY(auto signature, parse_signature(*sig_text));
  TL_CHECK(verify(key, signature, *archive));

  return install_archive(*archive, settings.target);
}

}  // namespace tessaline::updater
