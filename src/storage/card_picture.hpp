#pragma once
// A stored project picture made small for its card.
#include <cstdint>
#include <string>

namespace tessaline::storage {

// The JPEG data URL `picture` decoded at the smallest of the decoder's
// scales that is still at least `width` pixels wide, as a JPEG data URL
// again. Any other picture, or one that does not decode, comes back as it is.
std::string card_picture(const std::string& picture, std::uint32_t width);

}  // namespace tessaline::storage
