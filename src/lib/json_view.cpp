#include "lib/json_view.hpp"

#include <array>
#include <atomic>

namespace tessaline {
namespace {

// Argument records nest a few levels; anything deeper is left to the
// document tree, which holds the nesting limit and its message.
constexpr std::size_t kFastMaxDepth = 64;

// The parser sizes its tape and indexes at about 14 bytes per text byte.
// Past 4 MB of text that is over the allocator's mapping threshold, so a
// parser made per call maps its buffers fresh and page-faults them in anew
// every time. Each thread keeps two parsers for texts up to this size: one
// for a command's argument text, which its result holds while the command
// runs, and one for a text the command parses meanwhile (a record file it
// loads). A larger text, or a third at once, gets a parser of its own that
// goes with its result.
constexpr std::size_t kKeptParserMaxText = 8u << 20;
constexpr std::size_t kKeptParsers = 2;

std::shared_ptr<simdjson::dom::parser> parser_for(std::size_t text_size) {
  if (text_size > kKeptParserMaxText) return std::make_shared<simdjson::dom::parser>();
  thread_local std::array<std::shared_ptr<simdjson::dom::parser>, kKeptParsers> kept;
  for (auto& parser : kept) {
    if (!parser) {
      parser = std::make_shared<simdjson::dom::parser>();
      return parser;
    }
    // Only this thread can hand a kept parser out, so a count of one means
    // no earlier result still reads its tape; the fence orders that result's
    // last reads (released with its count) before this call's writes.
    if (parser.use_count() == 1) {
      std::atomic_thread_fence(std::memory_order_acquire);
      return parser;
    }
  }
  return std::make_shared<simdjson::dom::parser>();
}

}  // namespace

JsonView::Kind JsonView::kind() const {
  using T = simdjson::dom::element_type;
  switch (element_.type()) {
    case T::NULL_VALUE:
      return Kind::Null;
    case T::BOOL:
      return Kind::Boolean;
    case T::INT64:
      return element_.get_int64().value_unsafe() < 0 ? Kind::Integer : Kind::Unsigned;
    case T::UINT64:
      return Kind::Unsigned;
    case T::DOUBLE:
      return Kind::Float;
    case T::STRING:
      return Kind::String;
    case T::ARRAY:
      return Kind::Array;
    case T::OBJECT:
      return Kind::Object;
  }
  return Kind::Null;
}

std::uint64_t JsonView::unsigned_integer() const {
  if (element_.type() == simdjson::dom::element_type::UINT64) return element_.get_uint64().value_unsafe();
  return static_cast<std::uint64_t>(element_.get_int64().value_unsafe());
}

double JsonView::number() const {
  using T = simdjson::dom::element_type;
  switch (element_.type()) {
    case T::INT64:
      return static_cast<double>(element_.get_int64().value_unsafe());
    case T::UINT64:
      return static_cast<double>(element_.get_uint64().value_unsafe());
    default:
      return element_.get_double().value_unsafe();
  }
}

std::size_t JsonView::size() const {
  if (is_array()) return array().size();
  if (is_object()) return object().size();
  return 0;
}

std::optional<JsonView> JsonView::find(std::string_view key) const {
  std::optional<JsonView> found;
  for (auto field : object()) {
    if (field.key.size() == key.size() && field.key == key) found = JsonView(field.value);
  }
  return found;
}

Json JsonView::to_json() const {
  switch (kind()) {
    case Kind::Null:
      return Json(nullptr);
    case Kind::Boolean:
      return Json(boolean());
    case Kind::Integer:
      return Json(integer());
    case Kind::Unsigned:
      return Json(unsigned_integer());
    case Kind::Float:
      return Json(number());
    case Kind::String:
      return Json(std::string(string()));
    case Kind::Array: {
      Json out = Json::array();
      for (auto item : array()) out.push_back(JsonView(item).to_json());
      return out;
    }
    case Kind::Object: {
      Json out = Json::object();
      for (auto field : object()) out[std::string(field.key)] = JsonView(field.value).to_json();
      return out;
    }
  }
  return Json();
}

std::optional<ParsedJson> ParsedJson::parse_text(std::string_view text, bool padded) {
  ParsedJson out;
  out.parser_ = parser_for(text.size());
  // A kept parser grows to the largest text it has seen and stays there.
  if ((out.parser_->capacity() < text.size() || out.parser_->max_depth() != kFastMaxDepth) &&
      out.parser_->allocate(text.size(), kFastMaxDepth) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  simdjson::dom::element root;
  // Unless the text is padded, the parser copies it into its own padded buffer.
  if (out.parser_->parse(text.data(), text.size(), !padded).get(root) != simdjson::SUCCESS) return std::nullopt;
  out.root_ = JsonView(root);
  return out;
}

std::optional<ParsedJson> ParsedJson::parse(std::string_view text) { return parse_text(text, false); }

std::optional<ParsedJson> ParsedJson::parse_in_place(std::string& text) {
  // The tape holds copies of the strings, so the padding can go right after.
  const std::size_t size = text.size();
  text.resize(size + simdjson::SIMDJSON_PADDING, ' ');
  auto parsed = parse_text(std::string_view(text.data(), size), true);
  text.resize(size);
  return parsed;
}

}  // namespace tessaline
