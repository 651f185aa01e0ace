/*
 * Turns ffprobe's JSON text into plain values in two steps. read_probe_output parses the text,
 * checks the shape and copies out at most two strings; duration_ms_from_probe then takes the first
 * of them that holds a usable number of seconds. Parse errors and wrong types come back as failed
 * results with one shared prefix, while a missing value is passed on as an empty optional for the
 * second step to judge.
 */
#include "media_probe/probe_output.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "lib/json.hpp"

namespace tessaline::media {
namespace {

constexpr const char* kParseFailed = "Failed to parse ffprobe output: ";

// Reads one leaf of `object`: absent and null are missing; anything but a string fails.
Result<std::optional<std::string>> read_leaf(const Json& object, std::string_view key, std::string_view where) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) {
    return fail(std::string(kParseFailed) + "invalid type: " + it->type_name() + ", expected a string at " +
                std::string(where) + "." + std::string(key));
  }
  // The type was tested above, so get cannot throw a type error here.
  return std::optional<std::string>{it->get<std::string>()};
}

Result<void> expect_object(const Json& value, std::string_view where) {
  if (value.is_object()) return {};
  return fail(std::string(kParseFailed) + "invalid type: " + value.type_name() + ", expected an object at " +
              std::string(where));
}

// Text that is no number, such as "N/A", and values such as "0" or "-1" all count as missing, so
// the caller can try its next source. The isfinite test is needed because from_chars also reads
// "inf" and "nan".
std::optional<double> counting_seconds(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto value = parse_decimal(*text);
  if (!value || !std::isfinite(*value) || *value <= 0) return std::nullopt;
  return value;
}

}  // namespace

Result<ProbeFields> read_probe_output(std::string_view json_text, std::string_view stream_key,
                                      std::optional<std::string_view> format_key) {
  Json root;
  try {
    root = Json::parse(json_text);
  } catch (const Json::exception& e) {
    return fail(std::string(kParseFailed) + e.what());
  }
  TL_CHECK(expect_object(root, "root"));
  ProbeFields fields;
  if (auto streams = root.find("streams"); streams != root.end()) {
    if (!streams->is_array()) {
      return fail(std::string(kParseFailed) + "invalid type: " + streams->type_name() +
                  ", expected a sequence at streams");
    }
    // Every element is read so that a malformed one fails; only the first is kept.
    for (std::size_t i = 0; i < streams->size(); ++i) {
      const Json& stream = (*streams)[i];
      TL_CHECK(expect_object(stream, "streams"));
      TL_TRY(auto leaf, read_leaf(stream, stream_key, "streams"));
      // A first stream without the key leaves the value empty, even when a later stream has it.
      if (i == 0) fields.stream_value = std::move(leaf);
    }
  }
  if (format_key) {
    if (auto format = root.find("format"); format != root.end() && !format->is_null()) {
      TL_CHECK(expect_object(*format, "format"));
      TL_TRY(fields.format_value, read_leaf(*format, *format_key, "format"));
    }
  }
  return fields;
}

std::optional<double> parse_decimal(std::string_view text) {
  // from_chars takes no '+' of its own; one leading plus sign is allowed, never "+-".
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both tests are needed: "1e999" fails as out of range, while "12.5s" converts but stops before
  // the "s". Empty text fails as well.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Result<std::uint64_t> duration_ms_from_probe(const ProbeFields& fields) {
  auto seconds = counting_seconds(fields.stream_value);
  if (!seconds) seconds = counting_seconds(fields.format_value);
  if (!seconds) return fail("ffprobe returned no positive audio duration for source");
  // For example, 0.0625 s gives 62.5 and becomes 63 ms. A positive duration below half a
  // millisecond succeeds with 0.
  double ms = std::round(*seconds * 1000.0);
  // The bound is 2 to the power 64, which a double holds exactly. Converting a double that large
  // to a 64-bit integer is undefined, so it is caught before the cast.
  if (ms >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(ms);
}

}  // namespace tessaline::media
