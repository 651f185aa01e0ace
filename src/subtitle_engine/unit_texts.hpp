#pragma once
// The four texts of a lexical unit (leading punctuation, the word, trailing
// punctuation, pause marks), its speaker and its space-before flag in the
// size of one pointer. A word with at most seven bytes of word and trailing
// punctuation, no other text and no speaker is held in place; anything else
// in one heap block. There is one unit per word of a transcript, so four
// strings and an optional one each were most of a long text's memory.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace tessaline::engine {

class UnitTexts {
 public:
  struct Parts {
    std::string_view leading;
    std::string_view text;
    std::string_view trailing;
    std::string_view pause_marks;
  };

  UnitTexts() = default;
  UnitTexts(const UnitTexts& other) : bytes_{} {
    assign(other.parts(), other.speaker());
    set_space_before(other.space_before());
  }
  UnitTexts(UnitTexts&& other) noexcept { std::swap(bytes_, other.bytes_); }
  UnitTexts& operator=(const UnitTexts& other) {
    if (this != &other) {
      UnitTexts copy(other);
      std::swap(bytes_, copy.bytes_);
    }
    return *this;
  }
  UnitTexts& operator=(UnitTexts&& other) noexcept {
    if (this != &other) {
      release();
      std::swap(bytes_, other.bytes_);
    }
    return *this;
  }
  ~UnitTexts() { release(); }

  Parts parts() const {
    if (inline_form()) {
      const std::size_t text_size = (bytes_[0] >> 2) & 7u, trailing_size = bytes_[0] >> 5;
      const char* at = reinterpret_cast<const char*>(bytes_ + 1);
      return {{}, {at, text_size}, {at + text_size, trailing_size}, {}};
    }
    const Block block = read_block();
    if (block.bytes == nullptr) return {};
    const char* at = block.bytes;
    Parts out;
    out.leading = {at, block.sizes[0]};
    out.text = {at += block.sizes[0], block.sizes[1]};
    out.trailing = {at += block.sizes[1], block.sizes[2]};
    out.pause_marks = {at += block.sizes[2], block.sizes[3]};
    return out;
  }

  std::optional<std::string_view> speaker() const {
    if (inline_form()) return std::nullopt;
    const Block block = read_block();
    if (block.bytes == nullptr || !block.has_speaker) return std::nullopt;
    return std::string_view(block.bytes + block.sizes[0] + block.sizes[1] + block.sizes[2] + block.sizes[3],
                            block.sizes[4]);
  }

  // The parts and the speaker may be views into this object's own texts;
  // each setter keeps what it does not name.
  void set(const Parts& parts) { replace(parts, speaker()); }
  void set_speaker(std::optional<std::string_view> speaker) { replace(parts(), speaker); }

  bool space_before() const { return (bytes_[0] & kSpaceBit) != 0; }
  void set_space_before(bool on) {
    bytes_[0] = static_cast<unsigned char>(on ? bytes_[0] | kSpaceBit : bytes_[0] & ~kSpaceBit);
  }

 private:
  static_assert(std::endian::native == std::endian::little && sizeof(char*) == 8,
                "the forms are told apart by the low bits of a pointer's first byte");
  // Bit 0: in-place form. Bit 1: space before, in both forms (a heap block
  // is aligned to 16 bytes, so a pointer's two low bits are free). In place,
  // bits 2-4 hold the word's size and bits 5-7 the trailing punctuation's.
  static constexpr unsigned char kInlineBit = 1u, kSpaceBit = 2u;
  static constexpr std::size_t kInlineMax = 7;
  // A block starts with one byte of these flags, then the five sizes.
  static constexpr char kWideSizes = 1, kHasSpeaker = 2;

  struct Block {
    const char* bytes = nullptr;  // the texts, after the sizes
    std::size_t sizes[5] = {};    // leading, text, trailing, pause marks, speaker
    bool has_speaker = false;
  };

  bool inline_form() const { return (bytes_[0] & kInlineBit) != 0; }
  char* heap_block() const {
    std::uintptr_t bits = 0;
    std::memcpy(&bits, bytes_, sizeof bits);
    return reinterpret_cast<char*>(bits & ~std::uintptr_t{3});
  }

  Block read_block() const {
    Block out;
    const char* block = heap_block();
    if (block == nullptr) return out;
    const bool wide = (block[0] & kWideSizes) != 0;
    out.has_speaker = (block[0] & kHasSpeaker) != 0;
    const char* at = block + 1;
    for (std::size_t& size : out.sizes) {
      if (wide) {
        std::uint64_t value = 0;
        std::memcpy(&value, at, sizeof value);
        size = static_cast<std::size_t>(value);
        at += sizeof value;
      } else {
        std::uint32_t value = 0;
        std::memcpy(&value, at, sizeof value);
        size = value;
        at += sizeof value;
      }
    }
    out.bytes = at;
    return out;
  }

  void replace(const Parts& parts, std::optional<std::string_view> speaker) {
    UnitTexts replacement;
    replacement.assign(parts, speaker);
    replacement.set_space_before(space_before());
    std::swap(bytes_, replacement.bytes_);
  }

  // Into an empty object whose flag is clear.
  void assign(const Parts& parts, std::optional<std::string_view> speaker) {
    const std::string_view all[5] = {parts.leading, parts.text, parts.trailing, parts.pause_marks,
                                     speaker.value_or(std::string_view())};
    std::size_t total = 0;
    for (std::string_view part : all) total += part.size();
    if (total == 0 && !speaker) return;
    if (!speaker && parts.leading.empty() && parts.pause_marks.empty() && total <= kInlineMax) {
      bytes_[0] = static_cast<unsigned char>(kInlineBit | (parts.text.size() << 2) | (parts.trailing.size() << 5));
      copy_in(bytes_ + 1, parts.text);
      copy_in(bytes_ + 1 + parts.text.size(), parts.trailing);
      return;
    }
    // Sizes in 32 bits unless the texts are larger (never for a word in practice).
    const bool wide = total > UINT32_MAX;
    const std::size_t header = 1 + 5 * (wide ? sizeof(std::uint64_t) : sizeof(std::uint32_t));
    char* block = new char[header + total];
    block[0] = static_cast<char>((wide ? kWideSizes : 0) | (speaker ? kHasSpeaker : 0));
    char* at = block + 1;
    for (std::string_view part : all) {
      if (wide) {
        const std::uint64_t size = part.size();
        std::memcpy(at, &size, sizeof size);
        at += sizeof size;
      } else {
        const auto size = static_cast<std::uint32_t>(part.size());
        std::memcpy(at, &size, sizeof size);
        at += sizeof size;
      }
    }
    for (std::string_view part : all) {
      copy_in(at, part);
      at += part.size();
    }
    std::memcpy(bytes_, &block, sizeof block);
  }
  // An empty view may have no data at all, and memcpy from null is undefined
  // even for no bytes.
  static void copy_in(void* to, std::string_view from) {
    if (!from.empty()) std::memcpy(to, from.data(), from.size());
  }
  void release() {
    if (!inline_form()) delete[] heap_block();
    std::memset(bytes_, 0, sizeof bytes_);
  }

  alignas(8) unsigned char bytes_[8] = {};
};

}  // namespace tessaline::engine
