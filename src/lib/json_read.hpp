#pragma once
// Reading typed values out of JSON with one set of rules and messages:
// no string is converted to a number, integer kinds refuse fractions,
// exponents and out-of-range values, null fits only "any JSON" and optionals.
// Subsystems add their records by specialising JsonRead<T> with RecordReader.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.hpp"
#include "lib/json_view.hpp"
#include "lib/result.hpp"

namespace tessaline {

using Bytes = std::vector<std::uint8_t>;

// How the messages name a value that did not fit: "integer `42`", "string \"x\"", "null", "map".
std::string describe_json_value(const Json& value);
std::string describe_json_value(const JsonView& value);
template <class V>
std::string invalid_type(const V& value, std::string_view expected) {
  return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}
template <class V>
std::string invalid_value(const V& value, std::string_view expected) {
  return "invalid value: " + describe_json_value(value) + ", expected " + std::string(expected);
}

// static Result<T> read(const Json&), and read(const JsonView&) where the
// record sits on a hot path; a reader without the view form is given the
// value as a document.
template <class T>
struct JsonRead;

template <class T>
Result<T> read_json(const Json& value) {
  return JsonRead<T>::read(value);
}

template <class T>
Result<T> read_json(const JsonView& value) {
  if constexpr (requires { JsonRead<T>::read(value); }) {
    return JsonRead<T>::read(value);
  } else {
    return JsonRead<T>::read(value.to_json());
  }
}

// Reads a value into `out` with the same rules and messages as read_json<T>;
// a reader that fills its value in place (JsonRead<T>::read_into) saves the
// moves, and a string keeps the buffer it has.
template <class T>
Result<void> read_json_into(const JsonView& value, T& out) {
  if constexpr (requires { JsonRead<T>::read_into(value, out); }) {
    return JsonRead<T>::read_into(value, out);
  } else {
    TL_TRY(T read, read_json<T>(value));
    out = std::move(read);
    return {};
  }
}

template <>
struct JsonRead<Json> {
  static Result<Json> read(const Json& v) { return v; }
  static Result<Json> read(const JsonView& v) { return v.to_json(); }
};
template <>
struct JsonRead<std::string> {
  static Result<std::string> read(const Json& v);
  static Result<std::string> read(const JsonView& v);
  static Result<void> read_into(const JsonView& v, std::string& out);
};
template <>
struct JsonRead<bool> {
  static Result<bool> read(const Json& v);
  static Result<bool> read(const JsonView& v);
};
template <>
struct JsonRead<double> {
  static Result<double> read(const Json& v);
  static Result<double> read(const JsonView& v);
};
template <>
struct JsonRead<std::uint64_t> {
  static Result<std::uint64_t> read(const Json& v);
  static Result<std::uint64_t> read(const JsonView& v);
};
template <>
struct JsonRead<std::int64_t> {
  static Result<std::int64_t> read(const Json& v);
  static Result<std::int64_t> read(const JsonView& v);
};
template <>
struct JsonRead<std::uint32_t> {
  static Result<std::uint32_t> read(const Json& v);
  static Result<std::uint32_t> read(const JsonView& v);
};
template <>
struct JsonRead<std::int32_t> {
  static Result<std::int32_t> read(const Json& v);
  static Result<std::int32_t> read(const JsonView& v);
};
template <>
struct JsonRead<std::uint16_t> {
  static Result<std::uint16_t> read(const Json& v);
  static Result<std::uint16_t> read(const JsonView& v);
};
template <>
struct JsonRead<std::uint8_t> {
  static Result<std::uint8_t> read(const Json& v);
  static Result<std::uint8_t> read(const JsonView& v);
};

template <class T>
struct JsonRead<std::optional<T>> {
  template <class V>
  static Result<std::optional<T>> read(const V& v) {
    if (v.is_null()) return std::optional<T>{};
    TL_TRY(T inner, read_json<T>(v));
    return std::optional<T>{std::move(inner)};
  }
};

template <class T>
struct JsonRead<std::vector<T>> {
  static Result<std::vector<T>> read(const Json& v) {
    if (!v.is_array()) return fail(invalid_type(v, "a sequence"));
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& item : v) {
      TL_TRY(T element, read_json<T>(item));
      out.push_back(std::move(element));
    }
    return out;
  }
  static Result<std::vector<T>> read(const JsonView& v) {
    if (!v.is_array()) return fail(invalid_type(v, "a sequence"));
    const auto items = v.array();
    std::vector<T> out;
    out.reserve(items.size());
    for (auto item : items) {
      if constexpr (requires(T & slot) { JsonRead<T>::read_into(v, slot); }) {
        TL_CHECK(JsonRead<T>::read_into(JsonView(item), out.emplace_back()));
      } else {
        TL_TRY(T element, read_json<T>(JsonView(item)));
        out.push_back(std::move(element));
      }
    }
    return out;
  }
};

// Reads the fields of one record, which may arrive as an object (fields by
// name, unknown keys ignored, null = absent for optionals) or as an array
// (fields by position, in declaration order). Call the field readers in
// declaration order.
class RecordReader {
 public:
  static Result<RecordReader> open(const Json& value, std::string_view record_name, std::size_t field_count);
  static Result<RecordReader> open(const JsonView& value, std::string_view record_name, std::size_t field_count);

  template <class T>
  Result<T> required(std::string_view key) {
    if (view_) {
      auto v = next_view(key);
      if (!v) return fail(missing_message(key));
      return read_json<T>(*v);
    }
    const Json* v = next(key);
    if (v == nullptr) return fail(missing_message(key));
    return read_json<T>(*v);
  }

  template <class T>
  Result<std::optional<T>> optional(std::string_view key) {
    if (view_) {
      auto v = next_view(key);
      if (!v) {
        if (positional_) return fail(missing_message(key));
        return std::optional<T>{};
      }
      return read_json<std::optional<T>>(*v);
    }
    const Json* v = next(key);
    if (v == nullptr) {
      if (positional_) return fail(missing_message(key));
      return std::optional<T>{};
    }
    return read_json<std::optional<T>>(*v);
  }

  // True when the record arrived as an array.
  bool positional() const { return positional_; }

 private:
  RecordReader(const Json& value, std::string name, std::size_t fields, bool positional)
      : value_(&value), name_(std::move(name)), field_count_(fields), positional_(positional) {}
  RecordReader(const JsonView& value, std::string name, std::size_t fields, bool positional);
  const Json* next(std::string_view key);
  std::optional<JsonView> next_view(std::string_view key);
  std::string missing_message(std::string_view key) const;

  const Json* value_ = nullptr;
  std::optional<JsonView> view_;
  std::vector<JsonView> items_;  // the elements of a positional view
  std::string name_;
  std::size_t field_count_;
  bool positional_;
  std::size_t position_ = 0;
};

}  // namespace tessaline
