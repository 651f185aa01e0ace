/*
 * Embeds the model file in read-only data between two labels and hands out the bytes as a span,
 * without a copy.
 */
#include "vad/silero_model.hpp"

// TESSALINE_SILERO_MODEL is the path of the checked model file.
__asm__(
    ".section .rodata\n"
    ".balign 64\n"
    ".globl tessaline_silero_model_begin\n"
    ".hidden tessaline_silero_model_begin\n"
    ".globl tessaline_silero_model_end\n"
    ".hidden tessaline_silero_model_end\n"
    "tessaline_silero_model_begin:\n"
    ".incbin \"" TESSALINE_SILERO_MODEL
    "\"\n"
    "tessaline_silero_model_end:\n"
    ".previous\n");

// C linkage keeps the name equal to the assembler label; declared as an array, it stands for the
// label's address.
extern "C" __attribute__((visibility("hidden"))) const std::uint8_t tessaline_silero_model_begin[];
extern "C" __attribute__((visibility("hidden"))) const std::uint8_t tessaline_silero_model_end[];

namespace tessaline::vad {

std::span<const std::uint8_t> silero_model_bytes() {
  return {tessaline_silero_model_begin, tessaline_silero_model_end};
}

}  // namespace tessaline::vad
