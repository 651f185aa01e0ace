#pragma once
// The lines of a cue in two pointers: the first line in place (almost every
// cue the engine makes before layout, and most after it, has one line), any
// further lines in a list of their own. A long transcript holds a cue per
// few words, so a list and a string object per cue were several bytes per
// byte of text.
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "subtitle_engine/short_text.hpp"

namespace tessaline::engine {

class CueLines {
 public:
  class iterator {
   public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;
    iterator() = default;
    iterator(const CueLines* lines, std::size_t at) : lines_(lines), at_(at) {}
    std::string_view operator*() const { return (*lines_)[at_]; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    const CueLines* lines_ = nullptr;
    std::size_t at_ = 0;
  };

  CueLines() = default;
  CueLines(std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) push_back(line);
  }
  CueLines(const std::vector<std::string>& lines) {  // NOLINT(google-explicit-constructor)
    for (const auto& line : lines) push_back(line);
  }
  CueLines(const CueLines& other) : first_(other.first_) {
    if (other.rest_) rest_ = std::make_unique<std::vector<std::string>>(*other.rest_);
  }
  CueLines(CueLines&&) noexcept = default;
  CueLines& operator=(const CueLines& other) {
    if (this != &other) *this = CueLines(other);
    return *this;
  }
  CueLines& operator=(CueLines&&) noexcept = default;

  std::size_t size() const { return first_ ? 1 + (rest_ ? rest_->size() : 0) : 0; }
  bool empty() const { return !first_; }
  std::string_view operator[](std::size_t i) const {
    return i == 0 ? first_->view() : std::string_view((*rest_)[i - 1]);
  }
  std::string_view front() const { return (*this)[0]; }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size()); }

  std::vector<std::string> to_vector() const { return {begin(), end()}; }
  void clear() { *this = CueLines(); }

  void push_back(std::string_view line) {
    if (!first_) {
      first_ = OptionalShortText(line);
      return;
    }
    if (!rest_) rest_ = std::make_unique<std::vector<std::string>>();
    rest_->emplace_back(line);
  }

  friend bool operator==(const CueLines& a, const CueLines& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  friend bool operator==(const CueLines& a, const std::vector<std::string>& b) { return a == CueLines(b); }
  friend std::ostream& operator<<(std::ostream& out, const CueLines& lines) {
    out << '[';
    for (std::size_t i = 0; i < lines.size(); ++i) out << (i > 0 ? ", \"" : "\"") << lines[i] << '"';
    return out << ']';
  }

 private:
  OptionalShortText first_;
  std::unique_ptr<std::vector<std::string>> rest_;
};

}  // namespace tessaline::engine
