#pragma once
// Character positions in cue texts. The interface counts caret and selection
// positions in Unicode scalar values; texts are held as UTF-8.
#include <cstddef>
#include <optional>
#include <string_view>

namespace tessaline {

std::size_t count_scalar_values(std::string_view text);
// Byte at which character number `index` begins; the text's size for
// index == count; none beyond that.
std::optional<std::size_t> scalar_byte_offset(std::string_view text, std::size_t index);

// The text without White_Space at its start, or at its end.
std::string_view trim_start_white_space(std::string_view text);
std::string_view trim_end_white_space(std::string_view text);

}  // namespace tessaline
