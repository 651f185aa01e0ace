#pragma once
// Answers to the webview's requests of our URI schemes, from memory.
#include <webkit2/webkit2.h>

#include <string>
#include <utility>
#include <vector>

#include "lib/json_read.hpp"

namespace tessaline::shell::gtk {

using Headers = std::vector<std::pair<std::string, std::string>>;

// GBytes that own the moved-in data.
GBytes* bytes_from(std::string text);
GBytes* bytes_from(Bytes data);

// Finishes the request with `body` (taken over).
void finish(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* body,
            const Headers& headers);
// A plain-text refusal that pages of our origin may read.
void refuse(WebKitURISchemeRequest* request, int status, const std::string& message);
// The request's body (a POST's).
std::string read_body(WebKitURISchemeRequest* request);

}  // namespace tessaline::shell::gtk
