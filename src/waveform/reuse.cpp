/*
 * Judges an existing waveform from its header, size and times, without reading its levels. The
 * checks go from the file itself outwards: header, length, age against source and WAV, then the
 * recorded source. The first that fails answers no, and generate then builds anew.
 */
#include "waveform/reuse.hpp"

#include <sys/stat.h>

#include "audio_extraction/canonical_audio_meta.hpp"
#include "audio_extraction/canonical_audio_paths.hpp"
#include "lib/file_io.hpp"
#include "waveform/waveform_file.hpp"

namespace tessaline::waveform {
namespace {

// Equal times count as fresh; nanoseconds decide only within the same second.
bool not_older(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

}  // namespace

bool is_waveform_reusable(const std::filesystem::path& waveform, std::uint16_t bucket_ms,
                          const std::filesystem::path& source, const std::filesystem::path& canonical_wav) {
  auto opened = open_regular_file(waveform, FinalLink::Refuse);
  if (!opened) return false;
  const UniqueFd fd = std::move(opened).value();
  auto header = read_waveform_header(fd.get());
  if (!header) return false;
  if (header->version != kVersion || header->bucket_ms != bucket_ms || header->bucket_count == 0 ||
      header->duration_ms == 0)
    return false;

  struct stat file {
  }, src{}, wav{};
  // fstat asks the descriptor whose header was read, so size and header belong to one file even if
  // the path is replaced meanwhile.
  if (::fstat(fd.get(), &file) != 0 || ::stat(source.c_str(), &src) != 0) return false;
  // Whole: the file holds exactly the levels its header vouches for.
  if (static_cast<std::uint64_t>(file.st_size) != kHeaderSize + std::uint64_t{header->bucket_count}) return false;
  if (!not_older(file.st_mtim, src.st_mtim)) return false;
  // A missing WAV is no objection.
  if (::stat(canonical_wav.c_str(), &wav) == 0 && !not_older(file.st_mtim, wav.st_mtim)) return false;
  // Times alone would accept a relink to another, older file.
  if (auto recorded = media::read_recorded_source(media::canonical_audio_sidecar_path(canonical_wav))) {
    if (media::current_source(source) != recorded) return false;
  }
  return true;
}

}  // namespace tessaline::waveform
