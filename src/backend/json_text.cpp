/*
 * Turns reply text into a Json value, with parser exceptions returned as failures.
 */
#include "backend/json_text.hpp"

namespace tessaline::backend {

Result<Json> parse_json_text(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    return fail(e.what());
  }
}

}  // namespace tessaline::backend
