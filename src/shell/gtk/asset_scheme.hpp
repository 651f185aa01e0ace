#pragma once
#include <webkit2/webkit2.h>

#include "shell/path_scope.hpp"

namespace tessaline::shell::gtk {
// Answers one request of the asset protocol: a local file inside `scope`,
// whole or by byte range.
void answer_asset_request(WebKitURISchemeRequest* request, const PathScope& scope);
}  // namespace tessaline::shell::gtk
