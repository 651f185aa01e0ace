/*
 * Turns the parsed feed document into a Release for one platform. A missing version, url or
 * signature is an error, while notes and pub_date may be absent.
 */
#include "updater/feed.hpp"

namespace tessaline::updater {
namespace {

// A value of another type counts as absent: a numeric "version" ends in the same error as none.
std::optional<std::string> string_at(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::string current_platform() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}

Result<Release> parse_release(const Json& doc, const std::string& platform) {
  if (!doc.is_object()) return fail("the updater response is not a JSON object");
  auto version = string_at(doc, "version");
  if (!version) return fail("the `version` field was not set on the updater response");
  TL_TRY(auto semver, parse_semver(*version));

  // The url and signature are read from the same object. A platform entry without a signature
  // fails even if the top level has one.
  const Json* source = &doc;
  if (auto p = doc.find("platforms"); p != doc.end() && p->is_object()) {
    if (auto entry = p->find(platform); entry != p->end() && entry->is_object()) source = &*entry;
  }
  auto url = string_at(*source, "url");
  if (!url) return fail("the `url` field was not set on the updater response");
  auto signature = string_at(*source, "signature");
  if (!signature) return fail("the `signature` field was not set on the updater response");

  Release r;
  r.version = *version;
  r.semver = std::move(semver);
  r.notes = string_at(doc, "notes");
  r.pub_date = string_at(doc, "pub_date");
  r.url = *url;
  r.signature = *signature;
  r.raw = doc;
  return r;
}

}  // namespace tessaline::updater
