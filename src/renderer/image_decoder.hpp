#pragma once
// Still images by file-name extension: stb_image for the common formats,
// FFmpeg's image decoders for the rest, farbfeld read here.
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/result.hpp"
#include "renderer/rgba_image.hpp"

namespace tessaline::renderer {

struct ImageError {
  enum class Kind { Open, Decode } kind = Kind::Decode;
  std::string message;
};

inline constexpr const char* kUnknownImageFormat = "The image format could not be determined";

// True when the extension (any case) names a format we decode.
bool is_known_image_extension(std::string_view path);

// Files past this size are refused unread: it holds the largest picture
// decoded at 16 bits per sample (farbfeld's 8 bytes a pixel) and its header.
inline constexpr std::uint64_t kMaxImageFileBytes = 2 * kMaxPictureBytes + 4096;

// Reads and decodes a file into RGBA. The format comes from the extension,
// never from the content; pictures over 512 MiB are refused from the
// dimensions in their header, before their pixels are decoded.
Result<RgbaImage, ImageError> open_image_file(const std::string& path);

// The same for bytes already in memory, named by `path` for its extension.
Result<RgbaImage, std::string> decode_image_bytes(const std::string& path, const std::string& bytes);

}  // namespace tessaline::renderer
