/*
 * Answers three commands about a local file: its size and time, its whole content, and whether it
 * can stand in for a missing source. Each one validates the given path first and works on the
 * canonical path from then on. Only the content is read in a blocking job; the other two do their
 * work before returning.
 */
#include "media_probe/local_file_commands.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "filesystem_layout/source_path.hpp"
#include "lib/file_io.hpp"
#include "media_probe/relink_probe.hpp"

namespace tessaline::media {
namespace {

// Puts the caller's message before the system's text, so each command keeps its own error wording.
Result<struct stat> file_metadata(const std::filesystem::path& path, const char* message) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(message + os_error_text(errno));
  return st;
}

}  // namespace

Outcome get_local_file_info_command(CommandContext& ctx) {
  TL_TRY(std::string path, ctx.args().required<std::string>("path"));
  TL_TRY(std::filesystem::path canonical, filesystem_layout::validate_source_path(path));
  TL_TRY(struct stat st, file_metadata(canonical, "Failed to read file metadata: "));
  Json out = Json::object();
  out["size"] = static_cast<std::uint64_t>(st.st_size);
  out["lastModified"] = filesystem_layout::unix_millis(st.st_mtim);
  return Reply::value(std::move(out));
}

Outcome get_local_file_bytes_command(CommandContext& ctx) {
  TL_TRY(std::string path, ctx.args().required<std::string>("path"));
  TL_TRY(std::filesystem::path canonical, filesystem_layout::validate_source_path(path));
  // The job owns the canonical path by move, since this function's locals may be gone when it
  // runs.
  return ctx.run_blocking_job("Local file bytes", [canonical = std::move(canonical)]() -> Reply {
    constexpr const char* kFailed = "Failed to read file bytes: ";
    const std::string too_large =
        std::string(kFailed) + "file is larger than " + std::to_string(kLocalFileBytesLimit) + " bytes";
    // Turns an exception, such as a failed allocation for a large file, into an error reply
    // instead of letting it leave the job.
    try {
      // The bound holds while the file is read: one that grows past it is
      // refused after the bound and one byte more, not read to its end.
      auto bytes = read_file_bytes(canonical, FinalLink::Refuse, kLocalFileBytesLimit);
      // Tested before the general failure, so that the reply names the limit and not just the
      // system's text.
      if (!bytes && bytes.error() == std::errc::file_too_large) return Reply::error(too_large);
      if (!bytes) return Reply::error(kFailed + os_error_text(bytes.error()));
      return Reply::byte_array(Bytes(bytes->begin(), bytes->end()));
    } catch (...) {
      return Reply::error(std::string(kFailed) + "background task failed");
    }
  });
}

Outcome validate_relink_candidate_command(CommandContext& ctx) {
  TL_TRY(std::string path, ctx.args().required<std::string>("path"));
  auto canonical = filesystem_layout::validate_source_path(path);
  // Handled by hand, not with TL_TRY, because the error needs the "unreadable_source: " prefix.
  if (!canonical) return Reply::error("unreadable_source: " + canonical.error());
  // Comes before the probe, so a file that cannot be read is reported by this check and not as a
  // probe failure.
  TL_CHECK(check_source_readable(*canonical));
  TL_TRY(MediaKind kind, probe_relink_candidate(*canonical));
  // Read after the probe, so a candidate that was turned down never gets this far.
  TL_TRY(struct stat st, file_metadata(*canonical, "unreadable_source: Failed to read source file metadata: "));
  Json out = Json::object();
  out["sourcePath"] = canonical->string();
  out["size"] = static_cast<std::uint64_t>(st.st_size);
  out["lastModified"] = filesystem_layout::unix_millis(st.st_mtim);
  out["mediaKind"] = media_kind_name(kind);
  return Reply::value(std::move(out));
}

}  // namespace tessaline::media
