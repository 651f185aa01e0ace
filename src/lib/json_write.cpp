/*
 * Appends JSON text to a string piece by piece, with commas and colons placed by a small state
 * machine. Each value or key first passes through separate(), which consults the flag of the
 * innermost open container and whether a key was just written. The begin and end calls push and
 * pop those flags, so they must be balanced by the caller; nothing here checks it. Strings and
 * numbers go through the free append functions, which writer and callers share.
 */
#include "lib/json_write.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tessaline {
namespace {

// Length of the UTF-8 sequence starting at text[i], 0 when it is not valid.
std::size_t utf8_sequence(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  auto continuation = [&](std::size_t k) { return k < text.size() && (byte(k) & 0xC0) == 0x80; };
  // Lead bytes 0xC0 and 0xC1 could only start overlong forms, so the range begins at 0xC2. They,
  // and a continuation byte with no lead, fall through to the final 0.
  if (b >= 0xC2 && b <= 0xDF) return continuation(i + 1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (!continuation(i + 1) || !continuation(i + 2)) return 0;
    if (b == 0xE0 && byte(i + 1) < 0xA0) return 0;   // overlong
    if (b == 0xED && byte(i + 1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (!continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3)) return 0;
    if (b == 0xF0 && byte(i + 1) < 0x90) return 0;   // overlong
    if (b == 0xF4 && byte(i + 1) >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

// Whether any of eight bytes needs a look: a control character, '"', '\\'
// or the start of a UTF-8 sequence to check.
bool needs_look(std::uint64_t bytes) {
  // Tests all eight bytes at once through their high bits. Subtracting 0x20 from 0x1F gives 0xFF,
  // whose high bit is set, while 0x20 gives 0. XOR turns a sought character into a zero byte,
  // which zero_byte finds. A borrow may mark the neighbour of a real hit, which does no harm
  // because only "any" is asked.
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  auto zero_byte = [&](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
  const std::uint64_t control = (bytes - kOnes * 0x20) & ~bytes & kHigh;
  return ((bytes & kHigh) | control | zero_byte(bytes ^ (kOnes * '"')) | zero_byte(bytes ^ (kOnes * '\\'))) != 0;
}

template <class Int>
void append_integer(std::string& out, Int value) {
  // 24 characters hold the longest 64-bit value, 20 characters with or without a sign, so to_chars
  // cannot run out of room and its error code is not read.
  std::array<char, 24> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

}  // namespace

// Copies unescaped text in whole runs: i scans ahead while plain marks where the pending run
// starts, and the run is appended only when an escape or the end is reached. When this throws, out
// keeps what was already appended.
void append_json_string(std::string& out, std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t plain = 0;  // start of the run not yet copied
  for (std::size_t i = 0; i < value.size();) {
    // Most text is plain ASCII: skip it eight bytes at a time.
    while (i + 8 <= value.size()) {
      std::uint64_t bytes;
      std::memcpy(&bytes, value.data() + i, 8);
      if (needs_look(bytes)) break;
      i += 8;
    }
    if (i >= value.size()) break;
    const auto b = static_cast<unsigned char>(value[i]);
    if (b >= 0x80) {
      const std::size_t length = utf8_sequence(value, i);
      if (length == 0) {
        (void)Json(std::string(value)).dump();  // throws the tree's error for this string
        throw std::runtime_error("invalid UTF-8");
      }
      // A valid sequence is not escaped; it stays in the pending run.
      i += length;
      continue;
    }
    if (b >= 0x20 && b != '"' && b != '\\') {
      ++i;
      continue;
    }
    out.append(value.substr(plain, i - plain));
    switch (b) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0xF]);
    }
    ++i;
    plain = i;
  }
  out.append(value.substr(plain));
  out.push_back('"');
}

// Writes the comma due before a key or value. In [1,2] the 1 finds the flag false and sets it, and
// the 2 finds it true and adds the comma. A value after a key takes neither step, because the key
// already did both. At top level there is no flag and no comma.
void JsonWriter::separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_value_.empty()) {
    if (has_value_.back()) out_.push_back(',');
    has_value_.back() = true;
  }
}

JsonWriter& JsonWriter::begin_object() {
  separate();
  out_.push_back('{');
  has_value_.push_back(false);
  return *this;
}

// Needs an open container, as pop_back on an empty vector is undefined. The parent's flag was
// already set when this object began.
JsonWriter& JsonWriter::end_object() {
  out_.push_back('}');
  has_value_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  separate();
  out_.push_back('[');
  has_value_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  out_.push_back(']');
  has_value_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  separate();
  // Keys are nearly always short printable ASCII, written as they stand.
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F && c != '"' && c != '\\';
  });
  if (plain) {
    out_.push_back('"');
    out_.append(name);
    out_.append("\":", 2);
  } else {
    append_json_string(out_, name);
    out_.push_back(':');
  }
  // Set only after separate() has run for the key itself, so that the value that follows uses it
  // up.
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::null() {
  separate();
  out_ += "null";
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
  return *this;
}

void append_json_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Whole numbers below 10^15 come out as the tree writes them, "42.0",
  // without the shortest-digits search (negative zero keeps its sign there).
  if (value == std::trunc(value) && std::fabs(value) < 1e15 && !(value == 0.0 && std::signbit(value))) {
    // Below 10^15 the cast is exact and well inside the 64-bit range.
    append_integer(out, static_cast<std::int64_t>(value));
    out += ".0";
    return;
  }
  std::array<char, 64> buffer{};
  char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), end);
}

void append_json_number(std::string& out, std::uint64_t value) { append_integer(out, value); }

JsonWriter& JsonWriter::number(double value) {
  separate();
  append_json_number(out_, value);
  return *this;
}

JsonWriter& JsonWriter::number(std::uint64_t value) {
  separate();
  append_integer(out_, value);
  return *this;
}

JsonWriter& JsonWriter::number(std::int64_t value) {
  separate();
  append_integer(out_, value);
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view value) {
  separate();
  append_json_string(out_, value);
  return *this;
}

JsonWriter& JsonWriter::json(const Json& value) {
  separate();
  out_ += value.dump();
  return *this;
}

}  // namespace tessaline
