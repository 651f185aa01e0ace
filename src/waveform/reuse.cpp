#include "waveform/reuse.hpp"

#include <fcntl.h>

#include "audio_extraction/canonical_audio_meta.hpp"
#include "audio_extraction/canonical_audio_paths.hpp"
#include "lib/file_freshness.hpp"
#include "lib/unique_fd.hpp"
#include "waveform/waveform_file.hpp"

namespace tessaline::waveform {
bool is_waveform_reusable(const std::filesystem::path& waveform, std::uint16_t bucket_ms,
                          const std::filesystem::path& source, const std::filesystem::path& canonical_wav) {
  UniqueFd fd(::open(waveform.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  auto header = read_waveform_header(fd.get());
  if (!header) return false;
  if (header->version != kVersion || header->bucket_ms != bucket_ms || header->bucket_count == 0 ||
      header->duration_ms == 0)
    return false;

  if (!is_newer_than_source(waveform, source)) return false;
  if (modified_at(canonical_wav) && !is_newer_than_source(waveform, canonical_wav)) return false;
  if (auto recorded = media::read_recorded_source(media::canonical_audio_sidecar_path(canonical_wav))) {
    if (media::current_source(source) != recorded) return false;
  }
  return true;
}

}  // namespace tessaline::waveform
