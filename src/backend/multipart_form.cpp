/*
 * Assembles a multipart/form-data body as one growing string. Each add call checks its names,
 * opens a part with the boundary and the disposition header, and appends the content; finish()
 * then writes the closing delimiter and gives the string away. Parts appear in the order they were
 * added.
 */
#include "backend/multipart_form.hpp"

#include <cstdio>

#include "lib/random_id.hpp"

namespace tessaline::backend {
namespace {

bool has_control_character(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

bool path_segment_encodes(unsigned char c) {
  // Bytes from 0x7f up are encoded too, so every byte of a non-ASCII character becomes a percent
  // escape.
  if (c < 0x20 || c >= 0x7f) return true;
  return std::string_view(" \"#%/<>?`{}").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string random_boundary() {
  std::string out = random_hex(8);
  // Four groups of 16 digits and three dashes make 67 characters, within the 70 that RFC 2046
  // allows for a boundary.
  for (int i = 1; i < 4; ++i) out.append(1, '-').append(random_hex(8));
  return out;
}

std::string disposition_name(std::string_view name) {
  bool plain = true;
  for (unsigned char c : name) plain = plain && !path_segment_encodes(c);
  if (plain) return "name=\"" + std::string(name) + "\"";
  std::string out = "name*=utf-8''";
  // Room for '%', two hex digits and the terminating null. A name such as "my file" becomes
  // name*=utf-8''my%20file.
  char buffer[4];
  for (unsigned char c : name) {
    if (path_segment_encodes(c)) {
      std::snprintf(buffer, sizeof buffer, "%%%02X", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

Result<void> check_part_name(std::string_view name) {
  if (has_control_character(name)) return fail("Invalid form field name: control characters are not allowed");
  return {};
}

Result<void> check_file_name(std::string_view file_name) {
  if (has_control_character(file_name)) return fail("Invalid upload file name: control characters are not allowed");
  return {};
}

void MultipartForm::open_part(std::string_view name) {
  body_ += "--";
  body_ += boundary_;
  body_ += "\r\nContent-Disposition: form-data; ";
  body_ += disposition_name(name);
}

Result<void> MultipartForm::add_text(std::string_view name, std::string_view value) {
  TL_CHECK(check_part_name(name));
  open_part(name);
  body_ += "\r\n\r\n";
  // The value goes in verbatim, line breaks included; only the boundary marks where it ends.
  body_ += value;
  body_ += "\r\n";
  return {};
}

Result<void> MultipartForm::add_file(std::string_view name, std::string_view file_name,
                                     std::optional<std::string_view> content_type, std::string_view data) {
  // Both checks come before open_part, so a refused file leaves the body as it was.
  TL_CHECK(check_file_name(file_name));
  TL_CHECK(check_part_name(name));
  open_part(name);
  body_ += "; filename=\"";
  for (char c : file_name) {
    // Quotes and backslashes get a backslash so that they do not end the quoted file name: a"b.txt
    // is written as a\"b.txt.
    if (c == '\\' || c == '"') body_ += '\\';
    body_ += c;
  }
  body_ += "\"";
  if (content_type) {
    body_ += "\r\nContent-Type: ";
    // Written unchecked, so the caller must have validated the type.
    body_ += *content_type;
  }
  body_ += "\r\n\r\n";
  // Covers all that is still to come after this part's header: the data, its line break (2), and
  // in finish() the boundary with "--" before it (2) and "--" and a line break after it (4), which
  // makes the 8.
  body_.reserve(body_.size() + data.size() + boundary_.size() + 8);
  body_.append(data);
  body_ += "\r\n";
  return {};
}

std::string MultipartForm::finish() {
  body_ += "--";
  body_ += boundary_;
  body_ += "--\r\n";
  return std::move(body_);
}

}  // namespace tessaline::backend
