/*
 * Answers a request for a local file either as a stream of the whole file or as one byte range
 * read into memory. The scope check, status and range are settled first by plan_asset_request, and
 * the file is opened only after that plan succeeds. Each path through the function finishes the
 * request once and then returns, which a new branch must keep.
 */
#include "shell/gtk/asset_scheme.hpp"

#include <libsoup/soup.h>

#include <cstdio>
#include <optional>

#include "shell/asset_protocol.hpp"
#include "shell/caller.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/scheme_response.hpp"

namespace tessaline::shell::gtk {

void answer_asset_request(WebKitURISchemeRequest* request, const PathScope& scope) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<std::string> range;
  // The header text is copied into `range`, and a request without headers or without Range leaves
  // it empty, which asks for the whole file.
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request))
    if (const char* r = soup_message_headers_get_one(headers, "Range")) range = r;
  auto plan = plan_asset_request(scope, path ? path : "", range ? &*range : nullptr);
  if (!plan) {
    std::fprintf(stderr, "[asset] %s\n", plan.error().message.c_str());
    refuse(request, plan.error().status, plan.error().message);
    return;
  }
  GObjectPtr<GFile> file(g_file_new_for_path(plan->file.c_str()));
  GError* error = nullptr;
  // The plan does not keep the file open, so it can still vanish or be unreadable here; that is
  // answered with 404.
  GObjectPtr<GFileInputStream> stream(g_file_read(file.get(), nullptr, &error));
  if (!stream) {
    refuse(request, 404, std::string("asset protocol could not read the file: ") + (error ? error->message : ""));
    g_clear_error(&error);
    return;
  }
  Headers headers = {{"Accept-Ranges", "bytes"},
                     {"Access-Control-Allow-Origin", kAppOrigin},
                     {"Access-Control-Expose-Headers", "Accept-Ranges, Content-Range, Content-Length"}};
  // The whole file is handed over as a stream with its length, so a large file is never loaded
  // into memory here.
  if (!plan->range) {
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(G_INPUT_STREAM(stream.get()), static_cast<gint64>(plan->total)));
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), plan->content_type.c_str());
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(h, "Content-Type", plan->content_type.c_str());
    soup_message_headers_replace(h, "Content-Length", std::to_string(plan->total).c_str());
    for (const auto& [name, value] : headers) soup_message_headers_append(h, name.c_str(), value.c_str());
    // The response takes ownership of `h`, so it is not freed here.
    webkit_uri_scheme_response_set_http_headers(response.get(), h);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
    return;
  }
  const ByteRange r = *plan->range;
  // A range is buffered in full before the answer, so its memory cost is the length the plan
  // allowed.
  Bytes part(r.length);
  gsize got = 0;
  if (!g_seekable_seek(G_SEEKABLE(stream.get()), static_cast<goffset>(r.start), G_SEEK_SET, nullptr, &error) ||
      !g_input_stream_read_all(G_INPUT_STREAM(stream.get()), part.data(), part.size(), &got, nullptr, &error)) {
    refuse(request, 500, std::string("asset protocol could not read the file: ") + (error ? error->message : ""));
    g_clear_error(&error);
    return;
  }
  // Reaching the end of the file early is not a read error, so the buffer is cut to what arrived
  // and the header below is computed from `got`.
  part.resize(got);
  // The last position is inclusive: start 100 with 50 bytes read from a file of 1000 gives "bytes
  // 100-149/1000".
  headers.emplace_back("Content-Range", "bytes " + std::to_string(r.start) + "-" +
                                            std::to_string(r.start + got - (got > 0 ? 1 : 0)) + "/" +
                                            std::to_string(plan->total));
  finish(request, 206, plan->content_type.c_str(), bytes_from(std::move(part)), headers);
}

}  // namespace tessaline::shell::gtk
