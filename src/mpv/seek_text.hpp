#pragma once
#include <string>

namespace tessaline::mpv {

// Seconds as plain decimal text with exactly six digits after the point
// (12.5 -> "12.500000"), whatever the process locale.
std::string format_seek_target(double seconds);

}  // namespace tessaline::mpv
