#pragma once
// Whether the web view composites on the GPU: only when OpenGL runs on real
// graphics hardware. A software rasterizer does the GPU's work on the CPU and
// then reads every frame back, which costs more than painting without it.
#include <string_view>

namespace tessaline::shell {

// True for the renderer names of OpenGL implementations that draw on the CPU
// (Mesa's llvmpipe, softpipe and swrast, and the like).
bool is_software_renderer(std::string_view gl_renderer);

}  // namespace tessaline::shell
