/*
 * Tests a file in two independent ways. check_source_readable uses plain system calls to find open
 * and read errors, while probe_relink_candidate lets libavformat parse the container and sorts the
 * file by its streams. Failures start with a short code before the first colon, which tells the
 * kinds of failure apart.
 */
#include "media_probe/relink_probe.hpp"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "lib/file_io.hpp"
#include "lib/unique_fd.hpp"
#include "lib/utf8_text.hpp"
#include "media/av_handles.hpp"

namespace tessaline::media {
namespace {

double stream_seconds(const AVStream& stream) {
  // FFmpeg marks an unknown duration with a negative value, so it ends here as 0. Otherwise 90000
  // ticks at a time base of 1/30000 give 3 seconds.
  if (stream.duration <= 0 || stream.time_base.den <= 0) return 0.0;
  return static_cast<double>(stream.duration) * stream.time_base.num / stream.time_base.den;
}

// An attached picture (cover art) is a still image, not a video to play.
bool is_moving_video(const AVStream& stream) {
  return stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
}

}  // namespace

const char* media_kind_name(MediaKind kind) { return kind == MediaKind::Video ? "video" : "audio"; }

Result<void> check_source_readable(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return fail("unreadable_source: Failed to open source file for reading: " + os_error_text(errno));
  char byte;
  ssize_t n;
  do {
    // Opening alone proves too little: on Linux a directory opens read-only and fails only when
    // read. A read interrupted by a signal is repeated, and end of file returns 0, which passes.
    n = ::read(fd.get(), &byte, 1);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return fail("unreadable_source: Failed to read source file for validation: " + os_error_text(errno));
  return {};
}

Result<MediaKind> probe_relink_candidate(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (!is_valid_utf8(text)) return fail("probe_failed: Path is not valid UTF-8");
  AVFormatContext* raw = nullptr;
  if (int rc = avformat_open_input(&raw, text.c_str(), nullptr, nullptr); rc < 0) {
    return fail("probe_failed: Failed to open " + text + ": " + av_error_text(rc));
  }
  // A failed avformat_open_input frees its own context, so ownership starts here and covers the
  // returns below.
  FormatPtr input(raw);
  if (int rc = avformat_find_stream_info(input.get(), nullptr); rc < 0) {
    return fail("probe_failed: Failed to open " + text + ": " + av_error_text(rc));
  }
  bool has_video = false;
  bool has_audio = false;
  double longest_video = 0.0;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream& stream = *input->streams[i];
    if (stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO) has_audio = true;
    if (is_moving_video(stream)) {
      has_video = true;
      longest_video = std::max(longest_video, stream_seconds(stream));
    }
  }
  // Either the container's duration or that of a moving video stream is enough. With neither, a
  // file with sound is still accepted as audio, and one without is refused as unsupported.
  const bool known_duration = input->duration > 0 || longest_video > 0;
  const bool playable_video = has_video && known_duration;
  if (playable_video) return MediaKind::Video;
  if (has_audio) return MediaKind::Audio;
  return fail("unsupported_media_kind: Source must contain a playable video or audio stream");
}

}  // namespace tessaline::media
