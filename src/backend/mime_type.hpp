#pragma once
// Checking a media type such as "audio/wav; rate=16000" before it goes into
// a part header.
#include <string_view>

#include "lib/result.hpp"

namespace tessaline::backend {

// type "/" subtype *( OWS ";" OWS name "=" ( token / quoted-string ) ),
// with nothing trimmed around it.
Result<void> check_mime_type(std::string_view text);

}  // namespace tessaline::backend
