#include "waveform/builder.hpp"

#include <unistd.h>

#include <cerrno>
#include <span>
#include <vector>

#include "lib/file_io.hpp"
#include "lib/unique_fd.hpp"
#include "vad/wav_io.hpp"
#include "waveform/waveform_file.hpp"

namespace tessaline::waveform {
namespace {

// Level bytes wait here and reach the file before each header rewrite and at the end.
class LevelWriter {
 public:
  explicit LevelWriter(int fd) : fd_(fd) { pending_.reserve(4096); }

  Result<void> add(std::uint8_t level, const char* message) {
    pending_.push_back(level);
    if (pending_.size() >= 4096) return flush(message);
    return {};
  }

  Result<void> flush(const char* message) {
    std::size_t done = 0;
    while (done < pending_.size()) {
      ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(message + os_error_text(errno));
      }
      done += static_cast<std::size_t>(n);
    }
    pending_.clear();
    return {};
  }

 private:
  int fd_;
  std::vector<std::uint8_t> pending_;
};

Result<void> seek(int fd, off_t offset, const char* message) {
  if (::lseek(fd, offset, SEEK_SET) < 0) return fail(message + os_error_text(errno));
  return {};
}

}  // namespace

Json waveform_progress(const std::string& media_id, double ready_until_sec, const char* status) {
  Json j = Json::object();
  j["mediaId"] = media_id;
  j["readyUntilSec"] = ready_until_sec;
  j["status"] = status;
  return j;
}

Result<BuiltWaveform> build_waveform_file(const std::filesystem::path& wav, const std::filesystem::path& waveform,
                                          std::uint16_t bucket_ms, std::uint32_t samples_per_bucket,
                                          const std::string& media_id, const EventEmitter& emit) {
  TL_TRY(std::vector<float> samples, vad::read_wav_16k_mono(wav));
  // The build writes a file of its own, published under the waveform's name
  // at once so that windows can be read while it grows: a link or FIFO
  // there is replaced, never written through, and a second build of the
  // same file publishes its own file instead of writing into this one.
  auto created = FileReplacement::create(waveform);
  if (!created) return fail("Failed to create waveform file: " + os_error_text(created.error()));
  FileReplacement file = std::move(created).value();
  const UniqueFd& fd = file.fd();
  TL_CHECK(write_waveform_header(fd.get(), 0, kSampleRate, bucket_ms, 0));
  if (auto published = file.publish(); !published)
    return fail("Failed to create waveform file: " + os_error_text(published.error()));

  LevelWriter levels(fd.get());
  std::uint32_t bucket_count = 0;
  std::uint64_t consumed = 0;
  double last_report = 0.0;
  const std::span<const float> all(samples);
  while (all.size() - consumed >= samples_per_bucket) {
    TL_CHECK(levels.add(bucket_level(all.subspan(consumed, samples_per_bucket)), "Failed to write bucket: "));
    ++bucket_count;
    consumed += samples_per_bucket;
    const double t = static_cast<double>(consumed) / 16000.0;
    if (t - last_report >= 1.0) {
      TL_CHECK(levels.flush("Failed to write bucket: "));
      const off_t position = ::lseek(fd.get(), 0, SEEK_CUR);
      if (position < 0) return fail("Failed to get stream position: " + os_error_text(errno));
      TL_CHECK(seek(fd.get(), 0, "Failed to seek to header: "));
      TL_CHECK(write_waveform_header(fd.get(), 0, kSampleRate, bucket_ms, bucket_count));
      TL_CHECK(seek(fd.get(), position, "Failed to seek back: "));
      if (emit) emit("waveform_progress", waveform_progress(media_id, t, "generating"));
      last_report = t;
    }
  }
  if (consumed < all.size()) {
    TL_CHECK(levels.add(bucket_level(all.subspan(consumed)), "Failed to write final bucket: "));
    ++bucket_count;
  }
  TL_CHECK(levels.flush("Failed to write final bucket: "));
  // The levels reach the disk before the header that vouches for them.
  if (::fsync(fd.get()) != 0) return fail("Failed to write final bucket: " + os_error_text(errno));
  const auto duration_ms = static_cast<std::uint64_t>(static_cast<double>(all.size()) / 16000.0 * 1000.0);
  TL_CHECK(seek(fd.get(), 0, "Failed to seek to header: "));
  TL_CHECK(write_waveform_header(fd.get(), duration_ms, kSampleRate, bucket_ms, bucket_count));
  if (auto closed = file.close(); !closed)
    return fail("Failed to write final bucket: " + os_error_text(closed.error()));
  return BuiltWaveform{duration_ms, bucket_count, waveform};
}

}  // namespace tessaline::waveform
