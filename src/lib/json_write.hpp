#pragma once
// Writes JSON text straight into a string, in the order the fields are
// written: the same bytes the document tree's compact dump gives (shortest
// round-trip numbers, non-finite numbers as null, the same string escapes),
// without building the tree first.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.hpp"

namespace tessaline {

class JsonWriter {
 public:
  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  // The next value belongs to this key of the open object.
  JsonWriter& key(std::string_view name);

  JsonWriter& null();
  JsonWriter& boolean(bool value);
  JsonWriter& number(double value);
  JsonWriter& number(std::uint64_t value);
  JsonWriter& number(std::int64_t value);
  JsonWriter& string(std::string_view value);
  // A value kept as a document (small, rare parts of a reply).
  JsonWriter& json(const Json& value);

  // Starts a value that the caller writes whole, as JSON text, at the end of
  // the returned text (literals, append_json_string, append_json_number):
  // records with fixed keys write them as one literal each.
  std::string& raw_value() {
    separate();
    return out_;
  }

  std::string& text() { return out_; }
  std::string take() { return std::move(out_); }
  void reserve(std::size_t bytes) { out_.reserve(bytes); }

 private:
  void separate();
  std::string out_;
  // Per open container: whether a value was written in it yet.
  std::vector<char> has_value_;
  bool after_key_ = false;
};

// A JSON string literal as the document tree dumps it. Invalid UTF-8 throws
// the tree's own error.
void append_json_string(std::string& out, std::string_view value);
// A number as the document tree dumps it (a non-finite one as null).
void append_json_number(std::string& out, double value);
void append_json_number(std::string& out, std::uint64_t value);

}  // namespace tessaline
