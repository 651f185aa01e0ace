#pragma once
// The records of a multipart upload as the interface sends them, as objects
// or as arrays in declaration order.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/json_read.hpp"

namespace tessaline {

struct BackendFormFilePayload {
  std::string field_name;
  std::string file_name;  // written into the part header as received
  std::optional<std::string> mime_type;
  std::string file_path;
  std::optional<bool> delete_after_upload;
};

struct BackendFormPayload {
  // Text parts in the order they arrived.
  std::vector<std::pair<std::string, std::string>> fields;
  BackendFormFilePayload file;
};

template <>
struct JsonRead<BackendFormFilePayload> {
  static Result<BackendFormFilePayload> read(const Json& v);
};

template <>
struct JsonRead<BackendFormPayload> {
  static Result<BackendFormPayload> read(const Json& v);
};

}  // namespace tessaline
