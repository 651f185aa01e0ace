#pragma once
// Base64 with the standard alphabet and padding.
#include <string>
#include <string_view>

#include "lib/json_read.hpp"
#include "lib/result.hpp"

namespace tessaline {

std::string base64_encode(const Bytes& bytes);

// Strict decoding: canonical padding, no white space, unused trailing bits
// zero; the errors describe the offending symbol and its offset.
Result<Bytes> decode_base64_strict(std::string_view text);

}  // namespace tessaline
