/*
 * Turns the JSON of an upload into its two payload records, stopping at the first value that
 * cannot be read. The form reader takes the text fields as raw JSON and passes them to a helper
 * that checks their shape, then has the file record read by that record's own reader, so an error
 * in either part fails the whole payload.
 */
#include "backend/form_payload.hpp"

namespace tessaline {
namespace {

Result<std::vector<std::pair<std::string, std::string>>> read_fields(const Json& v) {
  if (!v.is_object()) return fail(invalid_type(v, "a map"));
  std::vector<std::pair<std::string, std::string>> fields;
  fields.reserve(v.size());
  for (const auto& [key, value] : v.items()) {
    TL_TRY(std::string text, read_json<std::string>(value));
    fields.emplace_back(key, std::move(text));
  }
  return fields;
}

}  // namespace

Result<BackendFormFilePayload> JsonRead<BackendFormFilePayload>::read(const Json& v) {
  // The 5 matches the five members read below. They are read in declaration order, the order the
  // values have when the record comes as an array.
  TL_TRY(auto reader, RecordReader::open(v, "BackendFormFilePayload", 5));
  BackendFormFilePayload file;
  TL_TRY(file.field_name, reader.required<std::string>("fieldName"));
  TL_TRY(file.file_name, reader.required<std::string>("fileName"));
  TL_TRY(file.mime_type, reader.optional<std::string>("mimeType"));
  TL_TRY(file.file_path, reader.required<std::string>("filePath"));
  TL_TRY(file.delete_after_upload, reader.optional<bool>("deleteAfterUpload"));
  return file;
}

Result<BackendFormPayload> JsonRead<BackendFormPayload>::read(const Json& v) {
  TL_TRY(auto reader, RecordReader::open(v, "BackendFormPayload", 2));
  BackendFormPayload payload;
  TL_TRY(Json fields, reader.required<Json>("fields"));
  TL_TRY(payload.fields, read_fields(fields));
  TL_TRY(payload.file, reader.required<BackendFormFilePayload>("file"));
  return payload;
}

}  // namespace tessaline
