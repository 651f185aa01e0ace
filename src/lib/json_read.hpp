#pragma once
// Reading typed values out of JSON with one set of rules and messages:
// no string is converted to a number, integer kinds refuse fractions,
// exponents and out-of-range values, null fits only "any JSON" and optionals.
// Subsystems add their records by specialising JsonRead<T> with RecordReader.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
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

template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

// The one reader of records, which may arrive as an object (fields by name,
// unknown keys ignored, null = absent for optionals) or as an array (fields
// by position, in declaration order). Call the field readers in declaration
// order. It reports faults in one of two orders:
//
// - open(): the first fault ends the read. An array with more values than
//   the record has fields is refused before any is read; one with too few
//   fails at the first field it lacks ("invalid length").
// - open_all(): every given value is read first. Of bad values the one whose
//   key sorts first in byte order is reported (in an array, the first), then
//   the first missing required key in declaration order (in an array, a
//   length other than the field count).
// How the messages name a record: "struct Name" or "struct variant Enum::Variant".
// The names are the caller's literals; the text is made only for a message.
struct RecordName {
  std::string_view name;
  std::string_view variant;  // empty for a plain record
  std::string text() const;
};

struct RecordForm {
  // The array form may leave off trailing optional values.
  bool optional_tail = false;
};

class RecordReader {
 public:
  using Form = RecordForm;

  static Result<RecordReader> open(const Json& value, std::string_view record_name, std::size_t field_count,
                                   Form form = {});
  static Result<RecordReader> open(const JsonView& value, std::string_view record_name, std::size_t field_count,
                                   Form form = {});
  // One variant of an internally tagged record ("struct variant Enum::Variant"),
  // whose array form carries the tag as its first value.
  static Result<RecordReader> open_variant(const Json& value, std::string_view enum_name, std::string_view variant,
                                           std::size_t field_count, Form form = {});

  // A field may have a second spelling in the object form; both at once are refused.
  template <class T>
  Result<T> required(std::string_view key, std::string_view alias = {}) {
    if (view_) {
      TL_TRY(auto v, next_view(key, alias));
      if (!v) return fail(missing_message(key));
      return read_json<T>(*v);
    }
    TL_TRY(const Json* v, next(key, alias));
    if (v == nullptr) return fail(missing_message(key));
    return read_json<T>(*v);
  }

  template <class T>
  Result<std::optional<T>> optional(std::string_view key, std::string_view alias = {}) {
    if (view_) {
      TL_TRY(auto v, next_view(key, alias));
      if (!v) return absent_optional<T>(key);
      return read_json<std::optional<T>>(*v);
    }
    TL_TRY(const Json* v, next(key, alias));
    if (v == nullptr) return absent_optional<T>(key);
    return read_json<std::optional<T>>(*v);
  }

  // Every value read before faults are reported; `keys` lists the fields in
  // declaration order and outlives the reader.
  template <std::size_t N>
  static Result<RecordReader> open_all(const Json& value, std::string_view record_name,
                                       const std::array<std::string_view, N>& keys) {
    return open_all(value, record_name, std::span<const std::string_view>(keys));
  }
  template <std::size_t N>
  static Result<RecordReader> open_all(const JsonView& value, std::string_view record_name,
                                       const std::array<std::string_view, N>& keys) {
    return open_all(value, record_name, std::span<const std::string_view>(keys));
  }
  static Result<RecordReader> open_all(const Json& value, std::string_view record_name,
                                       std::span<const std::string_view> keys);
  static Result<RecordReader> open_all(const JsonView& value, std::string_view record_name,
                                       std::span<const std::string_view> keys);

  // With open_all: reads the next field into `out`. A std::optional field may
  // be absent or null (it is then emptied); any other is required.
  template <class T>
  void read_into(std::string_view key, T& out) {
    const std::size_t index = position_++;
    if (index >= keys_.size() || keys_[index] != key) throw_out_of_order(key);
    if (fault_ && positional_) return;  // an array reports its first bad value
    if (view_) {
      std::optional<JsonView> v = given_view(index);
      if (!v) return note_absent(index, out);
      if (auto read = read_json_into(*v, out); !read) note_fault(index, std::move(read).error());
    } else {
      const Json* v = given_json(index);
      if (v == nullptr) return note_absent(index, out);
      auto read = read_json<T>(*v);
      if (!read) return note_fault(index, std::move(read).error());
      out = std::move(read).value();
    }
  }

  // With open_all: the fault to report, if any.
  Result<void> finish();

  // True when the record arrived as an array.
  bool positional() const { return positional_; }

 private:
  RecordReader(const Json& value, RecordName name, std::size_t fields, std::size_t leading, bool positional, Form form)
      : json_(&value),
        name_(name),
        field_count_(fields),
        leading_(leading),
        positional_(positional),
        optional_tail_(form.optional_tail) {}
  RecordReader(const JsonView& value, RecordName name, std::size_t fields, bool positional, Form form);
  static Result<RecordReader> open_named(const Json& value, RecordName name, std::size_t field_count,
                                         std::size_t leading, Form form);
  Result<const Json*> next(std::string_view key, std::string_view alias);
  Result<std::optional<JsonView>> next_view(std::string_view key, std::string_view alias);
  std::size_t length() const;
  std::string missing_message(std::string_view key) const;
  template <class T>
  Result<std::optional<T>> absent_optional(std::string_view key) const {
    if (positional_ && !optional_tail_) return fail(missing_message(key));
    return std::optional<T>{};
  }

  const Json* given_json(std::size_t index) const;
  std::optional<JsonView> given_view(std::size_t index) const;
  template <class T>
  void note_absent(std::size_t index, T& out) {
    if constexpr (is_optional<T>) {
      out.reset();
    } else if (!missing_ && !positional_) {
      missing_ = index;
    }
  }
  void note_fault(std::size_t index, std::string message);
  [[noreturn]] static void throw_out_of_order(std::string_view key);

  const Json* json_ = nullptr;
  std::optional<JsonView> view_;
  std::vector<JsonView> items_;  // the elements of a positional view
  RecordName name_;
  std::size_t field_count_;
  std::size_t leading_ = 0;  // values before the fields in the array form
  bool positional_;
  bool optional_tail_ = false;
  std::size_t position_ = 0;

  // open_all: the keys, the members found (a bit each), the fault kept so far.
  static constexpr std::size_t kMaxAllFields = 32;
  std::span<const std::string_view> keys_;
  std::vector<const Json*> members_;
  std::array<JsonView, kMaxAllFields> found_members_{};  // held in place: an element list opens thousands
  std::uint32_t found_ = 0;
  std::optional<std::size_t> missing_;
  std::optional<std::size_t> fault_;
  std::string fault_message_;
};

}  // namespace tessaline
