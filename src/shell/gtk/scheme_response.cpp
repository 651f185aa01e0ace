/*
 * Builds WebKit replies to custom-scheme requests from memory. Data is moved into a GBytes, which
 * finish() wraps in a stream and hands to WebKit with status and headers; refuse() sends short
 * error texts down the same path. read_body() goes the other way and collects what the page
 * posted.
 */
#include "shell/gtk/scheme_response.hpp"

#include <libsoup/soup.h>

#include "shell/caller.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace tessaline::shell::gtk {

// The GBytes points straight into this heap string without copying, so the free function receives
// the holder, not the data pointer, and deletes it with the last reference.
GBytes* bytes_from(std::string text) {
  auto* held = new std::string(std::move(text));
  return g_bytes_new_with_free_func(
      held->data(), held->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, held);
}

GBytes* bytes_from(Bytes data) {
  auto* held = new Bytes(std::move(data));
  return g_bytes_new_with_free_func(
      held->data(), held->size(), [](gpointer p) { delete static_cast<Bytes*>(p); }, held);
}

// Answers a request from memory.
void finish(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* body,
            const Headers& headers) {
  // The size is read before the unref below gives up the caller's reference; from then on the
  // stream's own reference keeps the body alive.
  const gsize size = g_bytes_get_size(body);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  g_bytes_unref(body);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type);
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(h, "Content-Type", content_type);
  for (const auto& [name, value] : headers) soup_message_headers_append(h, name.c_str(), value.c_str());
  // The response takes ownership of h, so it is not freed here.
  webkit_uri_scheme_response_set_http_headers(response.get(), h);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

std::string read_body(WebKitURISchemeRequest* request) {
  GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
  std::string out;
  if (!body) return out;
  char buffer[65536];
  for (;;) {
    gssize n = g_input_stream_read(body.get(), buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

void refuse(WebKitURISchemeRequest* request, int status, const std::string& message) {
  finish(request, status, "text/plain", bytes_from(message), {{"Access-Control-Allow-Origin", kAppOrigin}});
}

}  // namespace tessaline::shell::gtk
