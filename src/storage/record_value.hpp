#pragma once
// The value model of stored records: objects keep their members in ascending
// byte order of their names at every depth (a later duplicate name wins),
// integers within 64 bits stay integers, other numbers are doubles written in
// their shortest round-trip form.
#include <nlohmann/json.hpp>

#include "lib/json.hpp"

namespace tessaline {

using RecordValue = nlohmann::json;  // std::map objects: byte order of names

RecordValue to_record_value(const Json& value);
Json to_reply_json(const RecordValue& value);

}  // namespace tessaline
