/*
 * Checks that a renderer name reported by the graphics stack is sorted into software or hardware
 * rendering.
 */
#include "shell/render_mode.hpp"

#include <gtest/gtest.h>

namespace tessaline::shell {
namespace {

TEST(RenderMode, SoftwareRasterizersAreToldFromGraphicsHardware) {
  struct Case {
    const char* renderer;
    bool software;
  };
  // "LLVM" alone proves nothing: the Radeon name contains it and is hardware. "llvmpipe" inside a
  // zink name does mean software, so the match can't be limited to the start.
  for (const Case& c : {
           Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
           Case{"softpipe", true},
           Case{"Software Rasterizer", true},
           Case{"Mesa DRI swrast", true},
           Case{"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", true},
           Case{"D3D12 (Microsoft Basic Render Driver)", true},
           Case{"AMD Radeon RX 560 Series (polaris11, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
           Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
           Case{"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
           Case{"virgl (NVIDIA GeForce GTX 1080)", false},
       })
    EXPECT_EQ(is_software_renderer(c.renderer), c.software) << c.renderer;
}

}  // namespace
}  // namespace tessaline::shell
