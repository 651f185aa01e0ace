// DejaVu Sans carried in the program's read-only data.
#include <string_view>

#include "renderer/font_cache.hpp"

// Two steps are needed: # does not expand its argument, so the outer macro expands the font path
// first.
#define TL_STRINGIFY_INNER(x) #x
#define TL_STRINGIFY(x) TL_STRINGIFY_INNER(x)

asm(".section .rodata\n"
    ".balign 16\n"
    ".global tl_fallback_font_begin\n"
    "tl_fallback_font_begin:\n"
    ".incbin \"" TL_STRINGIFY(TESSALINE_FALLBACK_FONT) "\"\n"
    ".global tl_fallback_font_end\n"
    "tl_fallback_font_end:\n"
    ".previous\n");

// Declared as arrays, so each name is the label's address; C linkage keeps the names equal to the
// assembler labels.
extern "C" const char tl_fallback_font_begin[];
extern "C" const char tl_fallback_font_end[];

namespace tessaline::renderer {

std::string_view fallback_font_bytes() {
  return std::string_view(tl_fallback_font_begin,
                          static_cast<std::size_t>(tl_fallback_font_end - tl_fallback_font_begin));
}

}  // namespace tessaline::renderer
