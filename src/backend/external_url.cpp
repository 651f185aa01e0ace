/*
 * Checks a link's prefix against a fixed list and hands an accepted one to the desktop through
 * GIO; the command goes through the same check.
 */
#include "backend/external_url.hpp"

#include <gio/gio.h>

#include <array>

namespace tessaline::backend {

bool is_allowed_external_url(std::string_view url) {
  static constexpr std::array<std::string_view, 4> prefixes = {"https://", "http://", "mailto:", "tel:"};
  for (auto prefix : prefixes) {
    // An address shorter than the prefix yields a shorter piece and compares unequal. Upper-case
    // HTTPS is refused.
    if (url.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

Result<void> open_external_url(const std::string& url) {
  if (!is_allowed_external_url(url)) return fail("Unsupported external URL scheme");
  GError* raw_error = nullptr;
  // Returns once the handler has been started; it is not waited for.
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &raw_error)) {
    // Copied out before g_clear_error frees it.
    std::string message = raw_error != nullptr ? raw_error->message : "unknown error";
    g_clear_error(&raw_error);
    return fail("Failed to open external URL: " + message);
  }
  return {};
}

Outcome open_external_url_command(CommandContext& ctx) {
  TL_TRY(std::string url, ctx.args().required<std::string>("url"));
  return open_external_url(url);
}

}  // namespace tessaline::backend
