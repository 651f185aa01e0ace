#pragma once
// The value model of stored records: objects are written and returned with
// their members in ascending byte order of their names at every depth (a
// later duplicate name has already won when the text was parsed), integers
// within 64 bits stay integers, other numbers are doubles in their shortest
// round-trip form (100.0 keeps its fraction).
#include <string>

#include "lib/json.hpp"
#include "lib/json_view.hpp"
#include "lib/result.hpp"

namespace tessaline::storage {

// Compact text with members in byte order; the value itself is not changed.
// Fails with the serializer's description (a string that is not UTF-8), or
// with json_depth_message() for a value nested past kJsonMaxDepth.
Result<std::string> serialize_record(const Json& value);

// The same text as serialize_record(value.to_json()), written straight from
// the parser's tape. A view comes from a text the fast parser took: valid
// UTF-8, nested no deeper than its own limit, so this cannot fail.
std::string record_text(const JsonView& value);

// Puts the members of every object in byte order, in place.
void sort_members(Json& value);

}  // namespace tessaline::storage
