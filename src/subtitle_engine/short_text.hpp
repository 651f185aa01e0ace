#pragma once
// A string of the size of one pointer for the engine's per-word records: a
// text of up to seven bytes is held in place, a longer one in one heap block
// of its length and bytes. A word's parts are mostly that short, and a
// long transcript holds one record per word.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace tessaline::engine {

class ShortText {
 public:
  ShortText() = default;
  ShortText(std::string_view text) { assign(text); }                         // NOLINT(google-explicit-constructor)
  ShortText(const std::string& text) : ShortText(std::string_view(text)) {}  // NOLINT(google-explicit-constructor)
  ShortText(const char* text) : ShortText(std::string_view(text)) {}         // NOLINT(google-explicit-constructor)
  ShortText(const ShortText& other) { assign(other.view()); }
  ShortText(ShortText&& other) noexcept { std::swap(bytes_, other.bytes_); }
  ShortText& operator=(const ShortText& other) { return *this = other.view(); }
  ShortText& operator=(ShortText&& other) noexcept {
    if (this != &other) {
      release();
      std::swap(bytes_, other.bytes_);
    }
    return *this;
  }
  ShortText& operator=(std::string_view text) {
    ShortText copy(text);
    std::swap(bytes_, copy.bytes_);
    return *this;
  }
  ShortText& operator=(const std::string& text) { return *this = std::string_view(text); }
  ShortText& operator=(const char* text) { return *this = std::string_view(text); }
  ~ShortText() { release(); }

  std::string_view view() const {
    if (inline_form()) return {reinterpret_cast<const char*>(bytes_ + 1), static_cast<std::size_t>(bytes_[0] >> 1)};
    const char* block = heap_block();
    if (block == nullptr) return {};
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    return {block + sizeof size, size};
  }
  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
  bool empty() const { return view().empty(); }
  std::size_t size() const { return view().size(); }

  ShortText& operator+=(std::string_view tail) {
    if (tail.empty()) return *this;
    std::string joined(view());
    joined += tail;
    return *this = std::string_view(joined);
  }

  friend bool operator==(const ShortText& a, const ShortText& b) { return a.view() == b.view(); }
  friend bool operator==(const ShortText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const ShortText& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const ShortText& a, const char* b) { return a.view() == std::string_view(b); }
  friend std::ostream& operator<<(std::ostream& out, const ShortText& text) { return out << text.view(); }

 private:
  static_assert(std::endian::native == std::endian::little && sizeof(char*) == 8,
                "the in-place form is told apart by the low bit of a pointer's first byte");
  static constexpr std::size_t kInlineMax = 7;

  // Empty is all zero bytes (a null block); the in-place form sets the low
  // bit of the first byte, which a block pointer (aligned) never has.
  bool inline_form() const { return (bytes_[0] & 1u) != 0; }
  char* heap_block() const {
    char* block = nullptr;
    std::memcpy(&block, bytes_, sizeof block);
    return block;
  }
  void assign(std::string_view text) {
    if (text.empty()) return;
    if (text.size() <= kInlineMax) {
      bytes_[0] = static_cast<unsigned char>((text.size() << 1) | 1u);
      std::memcpy(bytes_ + 1, text.data(), text.size());
      return;
    }
    const std::size_t size = text.size();
    char* block = new char[sizeof size + size];
    std::memcpy(block, &size, sizeof size);
    std::memcpy(block + sizeof size, text.data(), size);
    std::memcpy(bytes_, &block, sizeof block);
  }
  void release() {
    if (!inline_form()) delete[] heap_block();
    std::memset(bytes_, 0, sizeof bytes_);
  }

  friend class OptionalShortText;
  // Present and empty, for OptionalShortText: the in-place form of length 0,
  // which assign() never makes.
  void mark_present() {
    if (empty()) {
      release();
      bytes_[0] = 1u;
    }
  }
  bool present() const { return inline_form() || heap_block() != nullptr; }

  alignas(8) unsigned char bytes_[8] = {};
};

// std::optional<ShortText> in the size of one pointer: absent is the empty
// form, present and empty the in-place form of length 0. A speaker is held
// per word, so the optional's flag and padding would double its size.
class OptionalShortText {
 public:
  OptionalShortText() = default;
  OptionalShortText(std::nullopt_t) {}  // NOLINT(google-explicit-constructor)
  OptionalShortText(std::string_view text) : text_(text) {
    text_.mark_present();
  }  // NOLINT(google-explicit-constructor)
  OptionalShortText(const std::string& text) : OptionalShortText(std::string_view(text)) {}  // NOLINT
  OptionalShortText(const char* text) : OptionalShortText(std::string_view(text)) {}         // NOLINT
  OptionalShortText(const ShortText& text) : OptionalShortText(text.view()) {}               // NOLINT
  OptionalShortText(const std::optional<std::string>& text) {                                // NOLINT
    if (text) *this = OptionalShortText(*text);
  }
  OptionalShortText(std::optional<std::string_view> text) {  // NOLINT(google-explicit-constructor)
    if (text) *this = OptionalShortText(*text);
  }
  OptionalShortText(const OptionalShortText& other) {
    if (other) *this = OptionalShortText(other.text_.view());
  }
  OptionalShortText(OptionalShortText&& other) noexcept = default;
  OptionalShortText& operator=(const OptionalShortText& other) {
    if (this != &other) *this = OptionalShortText(other);
    return *this;
  }
  OptionalShortText& operator=(OptionalShortText&& other) noexcept = default;

  bool has_value() const { return text_.present(); }
  explicit operator bool() const { return has_value(); }
  const ShortText& operator*() const { return text_; }
  const ShortText* operator->() const { return &text_; }
  const ShortText& value() const { return text_; }
  void reset() { text_ = ShortText(); }
  // As a std::optional over a view of the text.
  std::optional<std::string_view> view() const {
    return has_value() ? std::optional<std::string_view>(text_.view()) : std::nullopt;
  }

  friend bool operator==(const OptionalShortText& a, const OptionalShortText& b) {
    return a.has_value() == b.has_value() && a.text_.view() == b.text_.view();
  }
  friend bool operator==(const OptionalShortText& a, std::string_view b) { return a.has_value() && a.text_ == b; }
  friend bool operator==(const OptionalShortText& a, const char* b) { return a == std::string_view(b); }
  friend bool operator==(const OptionalShortText& a, std::nullopt_t) { return !a.has_value(); }
  friend std::ostream& operator<<(std::ostream& out, const OptionalShortText& text) {
    return text ? out << text.text_ : out << "(none)";
  }

 private:
  ShortText text_;
};

}  // namespace tessaline::engine
