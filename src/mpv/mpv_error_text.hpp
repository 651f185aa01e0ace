#pragma once
// The texts of failed libmpv calls: "<what>: <libmpv's error string>".
#include <string>

#include "lib/result.hpp"

namespace tessaline::mpv {

// libmpv's text for a status, or "error <status>" when it has none.
std::string mpv_error_text(int status);

// A status of 0 or more passes; a negative one becomes "<what>: <text>".
Result<void> check_mpv_result(int status, const std::string& what);

}  // namespace tessaline::mpv
