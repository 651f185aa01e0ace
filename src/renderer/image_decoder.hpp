#pragma once
// Still images by file-name extension: stb_image for the common formats,
// FFmpeg's image decoders for the rest, farbfeld read here.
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

// Reads and decodes a file into RGBA. The format comes from the extension,
// never from the content; decoded pictures over 512 MiB are refused.
Result<RgbaImage, ImageError> open_image_file(const std::string& path);

// The same for bytes already in memory, named by `path` for its extension.
Result<RgbaImage, std::string> decode_image_bytes(const std::string& path, const std::string& bytes);

}  // namespace tessaline::renderer
