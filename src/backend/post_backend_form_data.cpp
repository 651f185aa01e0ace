/*
 * Builds a multipart body from text fields and a local file, posts it, and turns the reply into
 * JSON or an error message. The command gathers its arguments into one request and runs it as a
 * blocking job, in which post_backend_form_data calls send_form and afterwards removes the file if
 * asked to. send_form resolves the address, reads the file and checks the names and type before it
 * creates a client, so bad input fails without anything being sent.
 */
#include "backend/post_backend_form_data.hpp"

#include <glib.h>

#include <cstdio>
#include <memory>

#include "backend/backend_error_message.hpp"
#include "backend/backend_url.hpp"
#include "backend/local_file.hpp"
#include "backend/mime_type.hpp"
#include "backend/multipart_form.hpp"
#include "lib/file_io.hpp"
#include "lib/http_client.hpp"
#include "lib/json_text.hpp"

namespace tessaline::backend {
namespace {

// GLib replaces bytes that are not valid UTF-8 with U+FFFD, so the JSON parser and the error
// message both work on well-formed text. The result is GLib's own allocation and has to be
// released with g_free.
std::string valid_utf8(const std::string& text) {
  std::unique_ptr<gchar, decltype(&g_free)> fixed(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())),
                                                  g_free);
  return std::string(fixed.get());
}

Result<Json> send_form(const BackendFormRequest& request) {
  const auto& file = request.payload.file;
  TL_TRY(std::string url, backend_url(request.base_url, request.path));

  MultipartForm form(random_boundary());
  for (const auto& [name, value] : request.payload.fields) TL_CHECK(form.add_text(name, value));

  // The return type is spelled out because the lambda returns both a failure and a string, and
  // file_step takes its own return type from it.
  auto data = file_step([&]() -> Result<std::string> {
    auto bytes = read_file_bytes(file.file_path);
    if (!bytes) return fail(os_error_text(bytes.error()));
    return std::move(bytes).value();
  });
  if (!data) return fail("Failed to read upload file from disk: " + data.error());
  // add_file makes the same check, but asking here reports a bad file name ahead of a bad MIME
  // type.
  TL_CHECK(check_file_name(file.file_name));
  std::optional<std::string_view> content_type;
  // An empty MIME type counts as absent, and the part then has no Content-Type line. The view set
  // below points into the request, which outlives the form.
  if (file.mime_type && !file.mime_type->empty()) {
    auto checked = check_mime_type(*file.mime_type);
    if (!checked) return fail("Invalid MIME type: " + checked.error());
    content_type = *file.mime_type;
  }
  TL_CHECK(form.add_file(file.field_name, file.file_name, content_type, *data));
  // Dropping the bytes before the send keeps a large file from being held twice during the whole
  // transfer.
  data = std::string();  // the form holds its own copy

  auto client = HttpClient::create();
  if (!client) return fail("Backend request failed: " + client.error());
  // No time limit: an upload takes as long as it takes.
  HttpRequest http;
  http.method = "POST";
  http.url = std::move(url);
  http.headers = {{"Content-Type", form.content_type()}};
  http.body = form.finish();
  if (request.auth_token) http.headers.emplace_back("Authorization", "Bearer " + *request.auth_token);

  http.max_body_bytes = kBackendReplyLimit;
  auto response = client->send(http);
  if (!response) return fail(backend_transfer_error(response.error()));
  std::string text = valid_utf8(response->body);
  if (response->status >= 200 && response->status <= 299) {
    auto value = parse_json_text(text);
    if (!value) return fail("Failed to parse backend response JSON: " + value.error());
    return std::move(value).value();
  }
  return fail(backend_error_message(text, static_cast<std::uint16_t>(response->status)));
}

}  // namespace

Result<Json> post_backend_form_data(const BackendFormRequest& request) {
  auto result = send_form(request);
  const auto& file = request.payload.file;
  // An absent flag counts as false and keeps the file. A failed removal only goes to stderr, so
  // the result of the request still reaches the caller unchanged.
  if (file.delete_after_upload.value_or(false)) {
    auto removed = file_step([&] { return remove_file(file.file_path); });
    if (!removed) {
      std::string line = "Failed to clean up temporary upload file " + file.file_path + ": " + removed.error() + "\n";
      std::fputs(line.c_str(), stderr);
    }
  }
  return result;
}

Outcome post_backend_form_data_command(CommandContext& ctx) {
  const Args& args = ctx.args();
  BackendFormRequest request;
  TL_TRY(request.base_url, args.required<std::string>("baseUrl"));
  TL_TRY(request.path, args.required<std::string>("path"));
  TL_TRY(request.payload, args.required<BackendFormPayload>("payload"));
  TL_TRY(request.auth_token, args.optional<std::string>("authToken"));
  // File read, upload and removal run as one job on the blocking pool.
  return ctx.run_blocking_job("Backend upload",
                              [request = std::move(request)] { return reply_from(post_backend_form_data(request)); });
}

}  // namespace tessaline::backend
