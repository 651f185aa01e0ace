/*
 * Converts bytes to padded Base64 and back, accepting just one spelling for any byte sequence.
 * Decoding runs in two stages: complete groups before the last go through a plain loop that allows
 * no padding, and the final group is collected symbol by symbol, then checked for length, padding
 * and leftover bits in that order. That order decides which error a text with several defects
 * gets.
 */
#include "lib/base64.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace tessaline {
namespace {

constexpr std::uint8_t kInvalid = 0xFF;
constexpr char kPad = '=';

constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> table{};
  // Symbol values end at 63, so 0xFF cannot be mistaken for one. The padding sign is not in the
  // alphabet and stays invalid too.
  for (auto& v : table) v = kInvalid;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<std::uint8_t>(alphabet[i])] = i;
  return table;
}
constexpr std::array<std::uint8_t, 256> kTable = make_table();

std::uint8_t at(std::string_view text, std::size_t i) { return static_cast<std::uint8_t>(text[i]); }

Unexpected<std::string> invalid_symbol(std::size_t offset, std::uint8_t byte) {
  return fail("Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".");
}

}  // namespace

std::string base64_encode(const Bytes& in) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    // Three bytes form 24 bits, cut into four six-bit indexes: "Man" is 0x4D616E, giving 19, 22,
    // 5, 46 and so "TWFu".
    unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i < in.size()) {
    // One or two bytes remain, and the absent ones count as zero bits: "M" gives indexes 19 and
    // 16, then two padding signs, "TQ==".
    unsigned v = in[i] << 16;
    if (i + 1 < in.size()) v |= in[i + 1] << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

Result<Bytes> decode_base64_strict(std::string_view text) {
  const std::size_t length = text.size();
  const std::size_t remainder = length % 4;
  // A lone stray character at the end (a line break, say) is reported as such.
  if (remainder == 1) {
    std::uint8_t last = at(text, length - 1);
    if (last != kPad && kTable[last] == kInvalid) return invalid_symbol(length - 1, last);
  }
  // Every complete group but the last, which may carry padding.
  std::size_t body = length - remainder;
  // A text of 8 characters leaves body at 4, while one of 6 also has body 4 because its incomplete
  // group is already outside.
  if (remainder == 0 && body >= 4) body -= 4;

  Bytes out;
  out.reserve(length / 4 * 3 + 3);
  for (std::size_t group = 0; group < body; group += 4) {
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      std::uint8_t value = kTable[at(text, group + k)];
      if (value == kInvalid) return invalid_symbol(group + k, at(text, group + k));
      bits = (bits << 6) | value;
    }
    out.push_back(static_cast<std::uint8_t>(bits >> 16));
    out.push_back(static_cast<std::uint8_t>(bits >> 8));
    out.push_back(static_cast<std::uint8_t>(bits));
  }

  // The last group: symbols, then at most the padding that closes it.
  std::array<std::uint8_t, 4> symbols{};
  std::size_t symbol_count = 0;
  std::size_t padding = 0;
  std::size_t first_padding = 0;
  std::uint8_t last_symbol = 0;
  for (std::size_t i = body; i < length; ++i) {
    std::uint8_t byte = at(text, i);
    std::size_t position = i - body;
    if (byte == kPad) {
      // A group needs two symbols to carry even one byte, so padding cannot stand in its first two
      // places.
      if (position < 2) return invalid_symbol(i, byte);
      if (padding == 0) first_padding = i;
      ++padding;
      continue;
    }
    // A symbol after padding shows that the padding came too early, so the error points at the
    // first padding sign, not at this symbol.
    if (padding > 0) return invalid_symbol(first_padding, kPad);
    if (kTable[byte] == kInvalid) return invalid_symbol(i, byte);
    last_symbol = byte;
    symbols[symbol_count++] = kTable[byte];
  }
  // A single symbol holds six bits, less than a byte: "QUJDR" is reported with length 5. Empty
  // text passes and decodes to no bytes.
  if (length != 0 && symbol_count < 2) return fail("Invalid input length: " + std::to_string(body + symbol_count));
  // Padding is mandatory: "TQ" and "TQ=" both fail here, with counts of 2 and 3.
  if ((padding + symbol_count) % 4 != 0) return fail("Invalid padding");

  // The symbols are packed from the top bit down, so the first decoded byte is always bits 31 to
  // 24.
  std::uint32_t bits = (std::uint32_t{symbols[0]} << 26) | (std::uint32_t{symbols[1]} << 20) |
                       (std::uint32_t{symbols[2]} << 14) | (std::uint32_t{symbols[3]} << 8);
  const std::size_t byte_count = symbol_count * 6 / 8;
  // Bits the decoded bytes do not use must be zero.
  const std::uint32_t unused = byte_count == 0 ? ~std::uint32_t{0} : (~std::uint32_t{0} >> (byte_count * 8));
  // "TR==" would yield the same byte as "TQ==", but its last four bits are 0001, so it is refused
  // with symbol 82 at offset 1.
  if ((bits & unused) != 0) {
    return fail("Invalid last symbol " + std::to_string(last_symbol) + ", offset " +
                std::to_string(body + symbol_count - 1) + ".");
  }
  for (std::size_t k = 0; k < byte_count; ++k) out.push_back(static_cast<std::uint8_t>(bits >> (24 - 8 * k)));
  return out;
}

}  // namespace tessaline
