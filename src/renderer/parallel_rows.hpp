#pragma once
// Splits per-row picture work over a few threads.
#include <cstddef>
#include <functional>

namespace tessaline::renderer {

// Runs body(begin, end) over consecutive slices of [0, count), at least
// `min_rows` rows per slice, on up to eight threads; returns once all are done.
void parallel_rows(std::size_t count, std::size_t min_rows, const std::function<void(std::size_t, std::size_t)>& body);

}  // namespace tessaline::renderer
