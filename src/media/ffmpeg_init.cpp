/*
 * Checks the loaded FFmpeg libraries against the headers and registers the capture and playback
 * devices, once per process. Later calls return the stored outcome.
 */
#include "media/ffmpeg_init.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <mutex>

namespace tessaline::media {
namespace {

// Devices are registered only after all four major versions match, so a mismatch leaves before
// that call.
Result<void> initialize_once() {
  // A library of another major version would read our structures with another layout.
  if (AV_VERSION_MAJOR(avutil_version()) != LIBAVUTIL_VERSION_MAJOR ||
      AV_VERSION_MAJOR(avcodec_version()) != LIBAVCODEC_VERSION_MAJOR ||
      AV_VERSION_MAJOR(avformat_version()) != LIBAVFORMAT_VERSION_MAJOR ||
      AV_VERSION_MAJOR(avdevice_version()) != LIBAVDEVICE_VERSION_MAJOR) {
    return fail(kFfmpegInitFailed);
  }
  avdevice_register_all();
  return {};
}

}  // namespace

Result<void> initialize_ffmpeg() {
  static std::once_flag once;
  static Result<void> outcome;
  // Concurrent callers wait here until outcome is written, so reading it below needs no lock. A
  // failure is kept too and is not tried again.
  std::call_once(once, [] { outcome = initialize_once(); });
  return outcome;
}

}  // namespace tessaline::media
