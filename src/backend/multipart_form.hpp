#pragma once
// A multipart/form-data body (RFC 7578) built in memory: text parts, then
// one file part, each framed by the form's boundary.
#include <optional>
#include <string>
#include <string_view>

#include "lib/json_read.hpp"
#include "lib/result.hpp"

namespace tessaline::backend {

// Four random 64-bit numbers as 16 lower-case hex digits each, joined by '-'.
std::string random_boundary();

// The name parameter of a part header: name="plain", or name*=utf-8''...
// (RFC 8187) when the name holds a character a URL path segment encodes.
std::string disposition_name(std::string_view name);

class MultipartForm {
 public:
  explicit MultipartForm(std::string boundary) : boundary_(std::move(boundary)) {}

  const std::string& boundary() const { return boundary_; }
  std::string content_type() const { return "multipart/form-data; boundary=" + boundary_; }

  // Names and file names with control characters are refused: they would
  // end the part header early.
  Result<void> add_text(std::string_view name, std::string_view value);
  Result<void> add_file(std::string_view name, std::string_view file_name, std::optional<std::string_view> content_type,
                        std::string_view data);

  // The whole body, closing delimiter included. Moves the body out: call once.
  std::string finish();

 private:
  void open_part(std::string_view name);
  std::string boundary_;
  std::string body_;
};

Result<void> check_part_name(std::string_view name);
Result<void> check_file_name(std::string_view file_name);

}  // namespace tessaline::backend
