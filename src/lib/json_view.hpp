#pragma once
// A read-only view of one value of a parsed JSON text, straight over the
// parser's tape (simdjson): no document tree is built. JsonRead<T> reads
// records from it by the same rules and with the same messages as from Json.
#include <simdjson.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json.hpp"
#include "lib/result.hpp"

namespace tessaline {

class JsonView {
 public:
  // The kinds the document tree tells apart: a non-negative integer is
  // Unsigned, a negative one Integer, as the tree parses them.
  enum class Kind { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };

  JsonView() = default;
  explicit JsonView(simdjson::dom::element element) : element_(element) {}

  Kind kind() const;
  bool is_null() const { return kind() == Kind::Null; }
  bool is_object() const { return element_.type() == simdjson::dom::element_type::OBJECT; }
  bool is_array() const { return element_.type() == simdjson::dom::element_type::ARRAY; }

  bool boolean() const { return element_.get_bool().value_unsafe(); }
  std::int64_t integer() const { return element_.get_int64().value_unsafe(); }
  std::uint64_t unsigned_integer() const;
  double number() const;  // any number kind, as the tree converts it
  std::string_view string() const { return element_.get_string().value_unsafe(); }

  // Arrays and objects: the number of elements or members.
  std::size_t size() const;
  simdjson::dom::array array() const { return element_.get_array().value_unsafe(); }
  simdjson::dom::object object() const { return element_.get_object().value_unsafe(); }
  // The member with this key; of repeated keys the last, as the tree keeps it.
  std::optional<JsonView> find(std::string_view key) const;

  // The same value as a document, for readers that only take Json.
  Json to_json() const;

 private:
  simdjson::dom::element element_;
};

// One parsed argument text and the parser that owns its tape.
class ParsedJson {
 public:
  // None when the fast parser does not take the text (a syntax error, a
  // number beyond 64 bits, deep nesting...): the caller then reads it with
  // the document tree, which gives the established messages and limits.
  static std::optional<ParsedJson> parse(std::string_view text);
  // The same, reading the text where it is: it is padded for the parser
  // for the call and left as it was. Otherwise the parser keeps a padded copy
  // of the largest text it has read.
  static std::optional<ParsedJson> parse_in_place(std::string& text);
  JsonView root() const { return root_; }

 private:
  static std::optional<ParsedJson> parse_text(std::string_view text, bool padded);
  std::shared_ptr<simdjson::dom::parser> parser_;
  JsonView root_;
};

}  // namespace tessaline
