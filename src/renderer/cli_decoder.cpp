/*
 * Grabs one picture by running the ffmpeg program and reading raw RGBA bytes from its standard
 * output. The size and path are checked before the process starts, and the output is accepted only
 * if its length matches the requested picture exactly, since raw video carries no header to tell
 * its size.
 */
#include "renderer/cli_decoder.hpp"

#include <cmath>
#include <cstdio>

#include "media/sidecar.hpp"
#include "renderer/decoder.hpp"
#include "renderer/local_media_path.hpp"
#include "renderer/rgba_image.hpp"

namespace tessaline::renderer {

std::vector<std::string> cli_frame_arguments(const std::string& checked_path, double time, std::uint32_t width,
                                             std::uint32_t height) {
  // NaN needs its own test because std::max(NaN, 0.0) returns NaN. A negative time becomes 0.
  double seconds = std::isnan(time) ? 0.0 : std::max(time, 0.0);
  char ss[64];
  std::snprintf(ss, sizeof(ss), "%.6f", seconds);
  // -ss stands before -i, so ffmpeg seeks in the input instead of decoding and discarding
  // everything up to that time.
  return {"-ss",       ss,         "-i",       ffmpeg_file_url(checked_path),
          "-frames:v", "1",        "-s",       std::to_string(width) + "x" + std::to_string(height),
          "-f",        "rawvideo", "-pix_fmt", "rgba",
          "pipe:1"};
}

Result<Bytes> grab_frame_via_cli(const std::string& path, double time, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t expected = rgba_byte_count(width, height);
  if (expected == 0 || expected > kMaxPictureBytes) return fail(kInvalidFrameSize);
  auto checked = local_media_file(path);
  if (!checked) return fail("ffmpeg CLI decode failed: " + path + ": " + checked.error());
  constexpr std::string_view kDisplay = "ffmpeg";
  auto output =
      media::run_sidecar(media::locate_ffmpeg_sidecar(), kDisplay, cli_frame_arguments(*checked, time, width, height),
                         std::string("ffmpeg CLI decode failed: "));
  if (!output) {
    // A start failure is recognised by its text, so this prefix must match run_sidecar's wording.
    // "ffmpeg not found: X" becomes "Failed to run ffmpeg CLI: X"; other messages pass unchanged.
    const std::string not_started = std::string(kDisplay) + " not found: ";
    std::string message = std::move(output).error();
    if (message.starts_with(not_started))
      return fail("Failed to run ffmpeg CLI: " + message.substr(not_started.size()));
    return fail(std::move(message));
  }
  // A run that ends without error can still give too few bytes, for instance when the time lies
  // past the end. 640x360 needs exactly 921600.
  if (output->size() != expected) {
    return fail("CLI frame size mismatch: got " + std::to_string(output->size()) + " expected " +
                std::to_string(expected) + " (" + std::to_string(width) + "x" + std::to_string(height) + "x4)");
  }
  return Bytes(output->begin(), output->end());
}

}  // namespace tessaline::renderer
