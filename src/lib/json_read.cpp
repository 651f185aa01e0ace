#include "lib/json_read.hpp"

#include <cmath>
#include <limits>

namespace tessaline {
namespace {

std::string format_float(double d) {
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e16) {
    return std::to_string(static_cast<long long>(d)) + ".0";
  }
  Json j = d;
  return j.dump();
}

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
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(Limits::max())) return fail(invalid_value(v, expected));
    return static_cast<Int>(n);
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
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
      return "string " + Json(v.get<std::string>()).dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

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

Result<double> JsonRead<double>::read(const Json& v) {
  if (!v.is_number()) return fail(invalid_type(v, "f64"));
  return v.get<double>();
}

Result<std::string> JsonRead<std::string>::read(const JsonView& v) {
  std::string out;
  TL_CHECK(read_into(v, out));
  return out;
}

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

Result<RecordReader> RecordReader::open(const Json& value, std::string_view record_name, std::size_t field_count) {
  std::string name = "struct " + std::string(record_name);
  if (value.is_object()) return RecordReader(value, std::move(name), field_count, false);
  if (value.is_array()) {
    if (value.size() > field_count) {
      return fail("invalid length " + std::to_string(value.size()) + ", expected " + name + " with " +
                  std::to_string(field_count) + " elements");
    }
    return RecordReader(value, std::move(name), field_count, true);
  }
  return fail(invalid_type(value, name));
}

Result<RecordReader> RecordReader::open(const JsonView& value, std::string_view record_name, std::size_t field_count) {
  std::string name = "struct " + std::string(record_name);
  if (value.is_object()) return RecordReader(value, std::move(name), field_count, false);
  if (value.is_array()) {
    const std::size_t size = value.size();
    if (size > field_count) {
      return fail("invalid length " + std::to_string(size) + ", expected " + name + " with " +
                  std::to_string(field_count) + " elements");
    }
    return RecordReader(value, std::move(name), field_count, true);
  }
  return fail(invalid_type(value, name));
}

RecordReader::RecordReader(const JsonView& value, std::string name, std::size_t fields, bool positional)
    : view_(value), name_(std::move(name)), field_count_(fields), positional_(positional) {
  if (positional_) {
    for (auto item : value.array()) items_.emplace_back(item);
  }
}

std::optional<JsonView> RecordReader::next_view(std::string_view key) {
  if (positional_) {
    const std::size_t index = position_++;
    if (index >= items_.size()) return std::nullopt;
    return items_[index];
  }
  return view_->find(key);
}

const Json* RecordReader::next(std::string_view key) {
  if (positional_) {
    std::size_t index = position_++;
    if (index >= value_->size()) return nullptr;
    return &(*value_)[index];
  }
  auto it = value_->find(key);
  if (it == value_->end()) return nullptr;
  return &*it;
}

std::string RecordReader::missing_message(std::string_view key) const {
  if (positional_) {
    const std::size_t size = view_ ? items_.size() : value_->size();
    return "invalid length " + std::to_string(size) + ", expected " + name_ + " with " + std::to_string(field_count_) +
           " elements";
  }
  return "missing field `" + std::string(key) + "`";
}

}  // namespace tessaline
