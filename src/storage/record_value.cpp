#include "storage/record_value.hpp"

namespace tessaline {

RecordValue to_record_value(const Json& value) { return RecordValue(value); }

Json to_reply_json(const RecordValue& value) { return Json(value); }

}  // namespace tessaline
