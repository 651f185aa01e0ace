/*
 * Turns libmpv status codes into results, passing the library's text through to_utf8_lossy so that
 * the message is valid UTF-8.
 */
#include "mpv/mpv_error_text.hpp"

#include <mpv/client.h>

#include "lib/utf8_text.hpp"

namespace tessaline::mpv {

std::string mpv_error_text(int status) {
  const char* text = mpv_error_string(status);
  if (text == nullptr) return "error " + std::to_string(status);
  return to_utf8_lossy(text);
}

Result<void> check_mpv_result(int status, const std::string& what) {
  if (status >= 0) return {};
  return fail(what + ": " + mpv_error_text(status));
}

}  // namespace tessaline::mpv
