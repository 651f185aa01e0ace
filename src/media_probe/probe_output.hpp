#pragma once
// Reading ffprobe's JSON answers: only the first audio stream's field (and,
// for the duration request, the container's) is used.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace tessaline::media {

struct ProbeFields {
  std::optional<std::string> stream_value;  // the first stream's leaf
  std::optional<std::string> format_value;  // format's leaf, when asked for
};

// Reads ffprobe's output. Leaves are strings or null (null = missing); a
// number in a leaf's place, or any other shape, fails with
// "Failed to parse ffprobe output: <reason>". Unknown keys are skipped;
// absent "streams" reads as none.
Result<ProbeFields> read_probe_output(std::string_view json_text, std::string_view stream_key,
                                      std::optional<std::string_view> format_key = std::nullopt);

// A decimal floating-point number filling the whole text, as ffprobe writes them.
std::optional<double> parse_decimal(std::string_view text);

// The stream's duration if it is a positive finite number of seconds, else
// the container's; in milliseconds, halves rounded away from zero, saturating.
// Fails with "ffprobe returned no positive audio duration for source".
Result<std::uint64_t> duration_ms_from_probe(const ProbeFields& fields);

}  // namespace tessaline::media
