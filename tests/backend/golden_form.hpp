#pragma once
// The form of the golden fixture: what is sent, and the expected body.
#include <fstream>
#include <iterator>
#include <string>

#include "lib/json.hpp"
#include "lib/json_read.hpp"

namespace tessaline::testing {

inline const std::string kGoldenFileBytes("RIFF\x00\x01\r\n--not-a-boundary\r\n\xff\xfe", 28);
inline const std::string kGoldenFileName = "in \"put\"\\1.wav";

inline Json golden_fields() {
  return Json{{"manifest", "{\"version\":1,\"language\":\"fr\"}"}, {"pièce jointe", "valeur é"}, {"empty", ""}};
}

// The fixture with its placeholder replaced by `boundary`.
inline std::string golden_body(const std::string& boundary) {
  std::ifstream in(std::string(BACKEND_FIXTURES) + "/multipart_form.golden", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string placeholder = "{BOUNDARY}";
  for (auto pos = text.find(placeholder); pos != std::string::npos; pos = text.find(placeholder, pos)) {
    text.replace(pos, placeholder.size(), boundary);
    pos += boundary.size();
  }
  return text;
}

}  // namespace tessaline::testing
