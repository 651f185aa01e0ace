#pragma once
// Strict Base64 (standard alphabet, canonical padding, no white space, unused
// trailing bits zero) with the decoder's own error descriptions.
#include <string_view>

#include "lib/json_read.hpp"
#include "lib/result.hpp"

namespace tessaline {

Result<Bytes> decode_base64_strict(std::string_view text);

}  // namespace tessaline
