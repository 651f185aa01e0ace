/*
 * Turns JSON values into C++ values or into messages that name both what was found and what was
 * expected. Scalar readers come in pairs, one for the Json document and one for JsonView, with
 * matching messages. RecordReader sits on top: after open(), each field is fetched through next or
 * next_view and the first fault is returned to the caller. After open_all(), fields are fetched by
 * index through given_json or given_view, faults are only noted, and finish() must be called to
 * learn of them. A reader over a Json document keeps pointers into it, so the document must
 * outlive the reader.
 */
#include "lib/json_read.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tessaline {
namespace {

// Gives whole numbers a ".0" so that a message tells the float 3.0 from the integer 3. The 1e16
// bound keeps the cast well inside long long; larger, fractional and non-finite values take the
// JSON writer's form.
std::string format_float(double d) {
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e16) {
    return std::to_string(static_cast<long long>(d)) + ".0";
  }
  Json j = d;
  return j.dump();
}

// The bound is compared as 64-bit unsigned before the cast, so nothing wraps: 300 read as u8
// exceeds 255 and gives "invalid value: integer `300`, expected u8". A float, even 1.0, lands in
// the default case as an invalid type.
template <class Int>
Result<Int> read_integer(const JsonView& v, std::string_view expected) {
  using Limits = std::numeric_limits<Int>;
  switch (v.kind()) {
    case JsonView::Kind::Unsigned: {
      const std::uint64_t n = v.unsigned_integer();
      if (n > static_cast<std::uint64_t>(Limits::max())) return fail(invalid_value(v, expected));
      return static_cast<Int>(n);
    }
    case JsonView::Kind::Integer: {
      const std::int64_t n = v.integer();
      if constexpr (std::is_unsigned_v<Int>) {
        return fail(invalid_value(v, expected));  // negative
      } else {
        // Only the lower bound is tested, because this kind stands for negative numbers; for i32,
        // -2147483649 is refused here.
        if (n < static_cast<std::int64_t>(Limits::min())) return fail(invalid_value(v, expected));
        return static_cast<Int>(n);
      }
    }
    default:
      return fail(invalid_type(v, expected));
  }
}

template <class Int>
Result<Int> read_integer(const Json& v, std::string_view expected) {
  using Limits = std::numeric_limits<Int>;
  // Must come before is_number_integer(), which is also true for unsigned values: fetching one
  // above the int64 maximum as signed would turn it negative.
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(Limits::max())) return fail(invalid_value(v, expected));
    return static_cast<Int>(n);
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    // Unlike the view form, a document may hold a non-negative number as signed, for example one
    // built from a C++ int, so both ends of the range are tested.
    if constexpr (std::is_unsigned_v<Int>) {
      if (n < 0) return fail(invalid_value(v, expected));
      if (static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(Limits::max()))
        return fail(invalid_value(v, expected));
    } else {
      if (n < static_cast<std::int64_t>(Limits::min()) || n > static_cast<std::int64_t>(Limits::max()))
        return fail(invalid_value(v, expected));
    }
    return static_cast<Int>(n);
  }
  return fail(invalid_type(v, expected));
}

}  // namespace

std::string describe_json_value(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + format_float(v.get<double>()) + "`";
    case Json::value_t::string:
      // Going through dump() adds the quotes and escapes inner ones, so a"b is shown as "a\"b".
      return "string " + Json(v.get<std::string>()).dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

// Uses the same wording as the document form, so a message does not depend on which form was read.
// Naming each kind without a default lets the compiler warn when a new one is added.
std::string describe_json_value(const JsonView& v) {
  switch (v.kind()) {
    case JsonView::Kind::Null:
      return "null";
    case JsonView::Kind::Boolean:
      return std::string("boolean `") + (v.boolean() ? "true" : "false") + "`";
    case JsonView::Kind::Unsigned:
      return "integer `" + std::to_string(v.unsigned_integer()) + "`";
    case JsonView::Kind::Integer:
      return "integer `" + std::to_string(v.integer()) + "`";
    case JsonView::Kind::Float:
      return "floating point `" + format_float(v.number()) + "`";
    case JsonView::Kind::String:
      return "string " + Json(std::string(v.string())).dump();
    case JsonView::Kind::Array:
      return "sequence";
    case JsonView::Kind::Object:
      return "map";
  }
  return "value";
}

Result<std::string> JsonRead<std::string>::read(const Json& v) {
  if (!v.is_string()) return fail(invalid_type(v, "a string"));
  return v.get<std::string>();
}

Result<bool> JsonRead<bool>::read(const Json& v) {
  if (!v.is_boolean()) return fail(invalid_type(v, "a boolean"));
  return v.get<bool>();
}

// Integers are accepted as well, so 7 reads as 7.0; beyond 2^53 the conversion may round.
Result<double> JsonRead<double>::read(const Json& v) {
  if (!v.is_number()) return fail(invalid_type(v, "f64"));
  return v.get<double>();
}

// Delegates to read_into so the type rule and its message stay in one place.
Result<std::string> JsonRead<std::string>::read(const JsonView& v) {
  std::string out;
  TL_CHECK(read_into(v, out));
  return out;
}

// On a type mismatch `out` keeps its old content, since the check comes before the assignment.
Result<void> JsonRead<std::string>::read_into(const JsonView& v, std::string& out) {
  if (v.kind() != JsonView::Kind::String) return fail(invalid_type(v, "a string"));
  out.assign(v.string());
  return {};
}

Result<bool> JsonRead<bool>::read(const JsonView& v) {
  if (v.kind() != JsonView::Kind::Boolean) return fail(invalid_type(v, "a boolean"));
  return v.boolean();
}

Result<double> JsonRead<double>::read(const JsonView& v) {
  const auto kind = v.kind();
  if (kind != JsonView::Kind::Float && kind != JsonView::Kind::Integer && kind != JsonView::Kind::Unsigned) {
    return fail(invalid_type(v, "f64"));
  }
  return v.number();
}

// The short type name passed on each line ends up in the message as the expected type.
Result<std::uint64_t> JsonRead<std::uint64_t>::read(const JsonView& v) { return read_integer<std::uint64_t>(v, "u64"); }
Result<std::int64_t> JsonRead<std::int64_t>::read(const JsonView& v) { return read_integer<std::int64_t>(v, "i64"); }
Result<std::uint32_t> JsonRead<std::uint32_t>::read(const JsonView& v) { return read_integer<std::uint32_t>(v, "u32"); }
Result<std::int32_t> JsonRead<std::int32_t>::read(const JsonView& v) { return read_integer<std::int32_t>(v, "i32"); }
Result<std::uint16_t> JsonRead<std::uint16_t>::read(const JsonView& v) { return read_integer<std::uint16_t>(v, "u16"); }
Result<std::uint8_t> JsonRead<std::uint8_t>::read(const JsonView& v) { return read_integer<std::uint8_t>(v, "u8"); }

Result<std::uint64_t> JsonRead<std::uint64_t>::read(const Json& v) { return read_integer<std::uint64_t>(v, "u64"); }
Result<std::int64_t> JsonRead<std::int64_t>::read(const Json& v) { return read_integer<std::int64_t>(v, "i64"); }
Result<std::uint32_t> JsonRead<std::uint32_t>::read(const Json& v) { return read_integer<std::uint32_t>(v, "u32"); }
Result<std::int32_t> JsonRead<std::int32_t>::read(const Json& v) { return read_integer<std::int32_t>(v, "i32"); }
Result<std::uint16_t> JsonRead<std::uint16_t>::read(const Json& v) { return read_integer<std::uint16_t>(v, "u16"); }
Result<std::uint8_t> JsonRead<std::uint8_t>::read(const Json& v) { return read_integer<std::uint8_t>(v, "u8"); }

namespace {

// Yields, for example, "invalid length 2, expected struct Point with 3 elements".
std::string length_message(std::size_t found, const RecordName& record_name, std::size_t expected) {
  return "invalid length " + std::to_string(found) + ", expected " + record_name.text() + " with " +
         std::to_string(expected) + " elements";
}

std::string duplicate_message(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

}  // namespace

std::string RecordName::text() const {
  if (variant.empty()) return "struct " + std::string(name);
  return "struct variant " + std::string(name) + "::" + std::string(variant);
}

// Shared by the document forms of open() and open_variant(). The `leading` values are left out of
// the count: a variant with 2 fields given 4 elements has size 4 - 1 = 3 and is refused. A short
// array passes here and fails later, when a field without a value is read.
Result<RecordReader> RecordReader::open_named(const Json& value, RecordName name, std::size_t field_count,
                                              std::size_t leading, Form form) {
  if (value.is_object()) return RecordReader(value, name, field_count, leading, false, form);
  if (value.is_array()) {
    // The min keeps the unsigned subtraction from wrapping when the array is shorter than its
    // leading part: an empty variant array gives 0 - 0 = 0.
    const std::size_t size = value.size() - std::min(leading, value.size());
    if (size > field_count) return fail(length_message(size, name, field_count));
    return RecordReader(value, name, field_count, leading, true, form);
  }
  return fail(invalid_type(value, name.text()));
}

Result<RecordReader> RecordReader::open(const Json& value, std::string_view record_name, std::size_t field_count,
                                        Form form) {
  return open_named(value, RecordName{record_name, {}}, field_count, 0, form);
}

// The 1 skips the tag at the front of the array form; in an object the tag is just another key and
// is ignored here.
Result<RecordReader> RecordReader::open_variant(const Json& value, std::string_view enum_name, std::string_view variant,
                                                std::size_t field_count, Form form) {
  return open_named(value, RecordName{enum_name, variant}, field_count, 1, form);
}

Result<RecordReader> RecordReader::open(const JsonView& value, std::string_view record_name, std::size_t field_count,
                                        Form form) {
  const RecordName name{record_name, {}};
  if (value.is_object()) return RecordReader(value, name, field_count, false, form);
  if (value.is_array()) {
    const std::size_t size = value.size();
    if (size > field_count) return fail(length_message(size, name, field_count));
    return RecordReader(value, name, field_count, true, form);
  }
  return fail(invalid_type(value, name.text()));
}

RecordReader::RecordReader(const JsonView& value, RecordName name, std::size_t fields, bool positional, Form form)
    : view_(value), name_(name), field_count_(fields), positional_(positional), optional_tail_(form.optional_tail) {
  // Elements are gathered once so that later reads can fetch them by index.
  if (positional_) {
    items_.reserve(value.size());
    for (auto item : value.array()) items_.emplace_back(item);
  }
}

// Accepts an array of the wrong length on purpose: finish() checks it, so that a bad value is
// reported ahead of the length. For an object, members_ runs parallel to `keys`, with nullptr
// marking an absent key.
Result<RecordReader> RecordReader::open_all(const Json& value, std::string_view record_name,
                                            std::span<const std::string_view> keys) {
  const RecordName name{record_name, {}};
  if (!value.is_object() && !value.is_array()) return fail(invalid_type(value, name.text()));
  RecordReader reader(value, name, keys.size(), 0, value.is_array(), Form{});
  reader.keys_ = keys;
  if (!reader.positional_) {
    reader.members_.reserve(keys.size());
    for (std::string_view key : keys) {
      auto it = value.find(key);
      reader.members_.push_back(it == value.end() ? nullptr : &*it);
    }
  }
  return reader;
}

Result<RecordReader> RecordReader::open_all(const JsonView& value, std::string_view record_name,
                                            std::span<const std::string_view> keys) {
  const RecordName name{record_name, {}};
  if (!value.is_object() && !value.is_array()) return fail(invalid_type(value, name.text()));
  // found_ has 32 bits and found_members_ 32 slots, so a longer key list would overrun both. It
  // throws rather than returning a failure because the list comes from the code, not from the
  // input.
  if (keys.size() > kMaxAllFields) throw std::logic_error("a record read with open_all has at most 32 fields");
  RecordReader reader(value, name, keys.size(), value.is_array(), Form{});
  reader.keys_ = keys;
  if (reader.positional_) return reader;
  // One pass over the members, each looked up from just after the last one
  // found: texts usually list them in the record's own order. Of repeated
  // keys the last counts, as the document tree keeps it.
  const std::size_t n = keys.size();
  std::size_t hint = 0;
  for (auto member : value.object()) {
    const std::string_view key = member.key;
    std::size_t i = hint;
    std::size_t step = 0;
    // With keys a, b, c and members b, c, x, a: b is found on the second try, c and then a on the
    // first, while x tries all three and is skipped. The search wraps around, so order affects
    // only speed. An empty key list never enters the loop.
    for (; step < n; ++step) {
      if (keys[i] == key) break;
      i = i + 1 == n ? 0 : i + 1;
    }
    // An unknown key leaves `hint` where it was, so the next known member still matches quickly.
    if (step == n) continue;
    // A repeated key overwrites its earlier slot, and setting its bit again changes nothing.
    reader.found_members_[i] = JsonView(member.value);
    reader.found_ |= std::uint32_t{1} << i;
    hint = i + 1 == n ? 0 : i + 1;
  }
  return reader;
}

// nullptr means absent, which differs from a pointer to a JSON null. The index needs no leading
// offset, as open_all() always sets that to 0.
const Json* RecordReader::given_json(std::size_t index) const {
  if (!positional_) return members_[index];
  return index < json_->size() ? &(*json_)[index] : nullptr;
}

// The found_ bit decides, because an unfilled slot in found_members_ holds just a default view.
// The shift stays below 32 thanks to the limit in open_all().
std::optional<JsonView> RecordReader::given_view(std::size_t index) const {
  if (positional_) return index < items_.size() ? std::optional<JsonView>(items_[index]) : std::nullopt;
  if ((found_ & (std::uint32_t{1} << index)) == 0) return std::nullopt;
  return found_members_[index];
}

// If "name" fails first and "id" later, "id" sorts lower and replaces it; in the reverse order
// "id" stays.
void RecordReader::note_fault(std::size_t index, std::string message) {
  // In an array the first bad value counts; in an object the one whose key sorts first.
  if (fault_ && (positional_ || !(keys_[index] < keys_[*fault_]))) return;
  fault_ = index;
  fault_message_ = std::move(message);
}

// A wrong key means the calling code disagrees with its own key list, so it is raised as a logic
// error and not reported as bad input.
void RecordReader::throw_out_of_order(std::string_view key) {
  throw std::logic_error("record field `" + std::string(key) + "` read out of its declared order");
}

// Checks in order of precedence: bad value, then array length, then missing key. Call it once,
// after the last read_into(), because the message is moved out.
Result<void> RecordReader::finish() {
  if (fault_) return fail(std::move(fault_message_));
  if (positional_) {
    const std::size_t size = length();
    // The exact match also covers optionals: an array that leaves one off fails here, although
    // read_into() merely emptied the field.
    if (size != field_count_) return fail(length_message(size, name_, field_count_));
    return {};
  }
  if (missing_) return fail("missing field `" + std::string(keys_[*missing_]) + "`");
  return {};
}

// Counts field values only, without the leading tag; the view form has none to subtract.
std::size_t RecordReader::length() const {
  if (view_) return items_.size();
  return json_->size() - std::min(leading_, json_->size());
}

// The array form ignores both names and goes by call order, and the position advances even past
// the end. An empty result means absent, and the caller decides whether that is a fault.
Result<std::optional<JsonView>> RecordReader::next_view(std::string_view key, std::string_view alias) {
  if (positional_) {
    const std::size_t index = position_++;
    if (index >= items_.size()) return std::optional<JsonView>{};
    return std::optional<JsonView>(items_[index]);
  }
  auto found = view_->find(key);
  if (!alias.empty()) {
    auto other = view_->find(alias);
    // Two spellings together are refused even if their values agree, and the message gives the
    // main key, not the alias.
    if (found && other) return fail(duplicate_message(key));
    if (other) return other;
  }
  return found;
}

Result<const Json*> RecordReader::next(std::string_view key, std::string_view alias) {
  if (positional_) {
    // For a variant leading_ is 1, so the first field read takes element 1 and the tag at 0 is
    // passed over.
    const std::size_t index = leading_ + position_++;
    if (index >= json_->size()) return static_cast<const Json*>(nullptr);
    return &(*json_)[index];
  }
  auto it = json_->find(key);
  if (!alias.empty()) {
    auto other = json_->find(alias);
    if (it != json_->end() && other != json_->end()) return fail(duplicate_message(key));
    if (other != json_->end()) return &*other;
  }
  if (it == json_->end()) return static_cast<const Json*>(nullptr);
  return &*it;
}

// An array has no key to name, so the message gives its length against the full field count.
std::string RecordReader::missing_message(std::string_view key) const {
  if (positional_) return length_message(length(), name_, field_count_);
  return "missing field `" + std::string(key) + "`";
}

}  // namespace tessaline
