#pragma once
// open_external_url: a web, e-mail or telephone link opened outside the
// application by the desktop's default handler for it.
#include <string>
#include <string_view>

#include "lib/command.hpp"

namespace tessaline::backend {

// Only these prefixes, compared byte for byte: a file or script link must
// never reach the desktop's handlers.
bool is_allowed_external_url(std::string_view url);

Result<void> open_external_url(const std::string& url);

Outcome open_external_url_command(CommandContext& ctx);

}  // namespace tessaline::backend
