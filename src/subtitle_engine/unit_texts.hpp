#pragma once
// The four texts of a lexical unit (leading punctuation, the word, trailing
// punctuation, pause marks) and its space-before flag in the size of one
// pointer. A word with at most seven bytes of word and trailing punctuation,
// and no other text, is held in place; anything longer in one heap block.
// There is one unit per word of a transcript, so four strings each were most
// of a long text's memory.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    assign(other.parts());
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
    const char* block = heap_block();
    if (block == nullptr) return {};
    std::size_t sizes[4];
    const char* at = block + 1;
    for (std::size_t& size : sizes) {
      if (block[0] != 0) {
        std::uint64_t wide = 0;
        std::memcpy(&wide, at, sizeof wide);
        size = static_cast<std::size_t>(wide);
        at += sizeof wide;
      } else {
        std::uint32_t narrow = 0;
        std::memcpy(&narrow, at, sizeof narrow);
        size = narrow;
        at += sizeof narrow;
      }
    }
    Parts out;
    out.leading = {at, sizes[0]};
    out.text = {at + sizes[0], sizes[1]};
    out.trailing = {at + sizes[0] + sizes[1], sizes[2]};
    out.pause_marks = {at + sizes[0] + sizes[1] + sizes[2], sizes[3]};
    return out;
  }

  // The parts may be views into this object's own texts.
  void set(const Parts& parts) {
    UnitTexts replacement;
    replacement.assign(parts);
    replacement.set_space_before(space_before());
    std::swap(bytes_, replacement.bytes_);
  }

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

  bool inline_form() const { return (bytes_[0] & kInlineBit) != 0; }
  char* heap_block() const {
    std::uintptr_t bits = 0;
    std::memcpy(&bits, bytes_, sizeof bits);
    return reinterpret_cast<char*>(bits & ~std::uintptr_t{3});
  }

  // Into an empty object whose flag is clear.
  void assign(const Parts& parts) {
    const std::size_t total =
        parts.leading.size() + parts.text.size() + parts.trailing.size() + parts.pause_marks.size();
    if (total == 0) return;
    if (parts.leading.empty() && parts.pause_marks.empty() && total <= kInlineMax) {
      bytes_[0] = static_cast<unsigned char>(kInlineBit | (parts.text.size() << 2) | (parts.trailing.size() << 5));
      std::memcpy(bytes_ + 1, parts.text.data(), parts.text.size());
      std::memcpy(bytes_ + 1 + parts.text.size(), parts.trailing.data(), parts.trailing.size());
      return;
    }
    // Sizes in 32 bits unless a part is larger (never for a word in practice).
    const bool wide = total > UINT32_MAX;
    const std::size_t header = 1 + 4 * (wide ? sizeof(std::uint64_t) : sizeof(std::uint32_t));
    char* block = new char[header + total];
    block[0] = wide ? 1 : 0;
    char* at = block + 1;
    for (std::string_view part : {parts.leading, parts.text, parts.trailing, parts.pause_marks}) {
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
    for (std::string_view part : {parts.leading, parts.text, parts.trailing, parts.pause_marks}) {
      if (!part.empty()) std::memcpy(at, part.data(), part.size());
      at += part.size();
    }
    std::memcpy(bytes_, &block, sizeof block);
  }
  void release() {
    if (!inline_form()) delete[] heap_block();
    std::memset(bytes_, 0, sizeof bytes_);
  }

  alignas(8) unsigned char bytes_[8] = {};
};

}  // namespace tessaline::engine
