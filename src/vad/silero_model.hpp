#pragma once
// The voice-activity model compiled into the program (checked by its SHA-256 at build time).
#include <cstdint>
#include <span>

namespace tessaline::vad {

std::span<const std::uint8_t> silero_model_bytes();

}  // namespace tessaline::vad
