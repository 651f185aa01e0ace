// Decoding at a fraction of the size costs a fraction of a full decode
// (the decoder skips the finer coefficients), so a card's picture is made
// here on a worker thread rather than decoded whole and scaled in the page.
#include "storage/card_picture.hpp"

#include <turbojpeg.h>

#include <memory>
#include <string_view>
#include <vector>

#include "lib/base64.hpp"

namespace tessaline::storage {
namespace {

constexpr std::string_view kJpegDataUrl = "data:image/jpeg;base64,";
constexpr int kQuality = 85;

using Handle = std::unique_ptr<void, int (*)(tjhandle)>;

}  // namespace

std::string card_picture(const std::string& picture, std::uint32_t width) {
  if (width == 0 || !std::string_view(picture).starts_with(kJpegDataUrl)) return picture;
  auto bytes = decode_base64_strict(std::string_view(picture).substr(kJpegDataUrl.size()));
  if (!bytes || bytes->empty()) return picture;
  Handle decoder(tjInitDecompress(), tjDestroy);
  int full_width = 0, full_height = 0, subsampling = 0, colorspace = 0;
  if (!decoder || tjDecompressHeader3(decoder.get(), bytes->data(), bytes->size(), &full_width, &full_height,
                                      &subsampling, &colorspace) != 0) {
    return picture;
  }
  // The scales come largest first: keep the last one still as wide as the card.
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  int scaled_width = full_width, scaled_height = full_height;
  for (int i = 0; factors && i < count; ++i) {
    const int w = TJSCALED(full_width, factors[i]);
    if (w >= static_cast<int>(width) && w < scaled_width) {
      scaled_width = w;
      scaled_height = TJSCALED(full_height, factors[i]);
    }
  }
  if (scaled_width == full_width) return picture;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(scaled_width) * scaled_height * 3);
  if (tjDecompress2(decoder.get(), bytes->data(), bytes->size(), pixels.data(), scaled_width, 0, scaled_height,
                    TJPF_RGB, 0) != 0) {
    return picture;
  }
  Handle encoder(tjInitCompress(), tjDestroy);
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int rc = encoder ? tjCompress2(encoder.get(), pixels.data(), scaled_width, 0, scaled_height, TJPF_RGB, &jpeg,
                                       &size, TJSAMP_420, kQuality, 0)
                         : -1;
  std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(jpeg, tjFree);
  if (rc != 0) return picture;
  return std::string(kJpegDataUrl) + base64_encode(Bytes(owned.get(), owned.get() + size));
}

}  // namespace tessaline::storage
