#include "renderer/jpeg_encoder.hpp"

#include <turbojpeg.h>

#include <memory>

namespace tessaline::renderer {

Result<Bytes> encode_jpeg(const RgbaImage& image, int quality) {
  if (image.width == 0 || image.height == 0) return fail("JPEG encode failed: the picture has no pixels");
  if (image.width > 65535 || image.height > 65535) {
    return fail("JPEG encode failed: the picture is larger than 65535 pixels on a side");
  }
  std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
  if (!handle) return fail(std::string("JPEG encode failed: ") + tjGetErrorStr2(nullptr));
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // RGBX reads the fourth byte as padding: alpha is simply ignored.
  int rc = tjCompress2(handle.get(), image.pixels.data(), static_cast<int>(image.width), 0,
                       static_cast<int>(image.height), TJPF_RGBX, &jpeg, &size, TJSAMP_420, quality, 0);
  std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(jpeg, tjFree);
  if (rc != 0) return fail(std::string("JPEG encode failed: ") + tjGetErrorStr2(handle.get()));
  return Bytes(owned.get(), owned.get() + size);
}

}  // namespace tessaline::renderer
