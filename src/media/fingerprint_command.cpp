/*
 * Answers a fingerprint request: the path is validated first, then the whole file is hashed inside
 * a blocking job, whose reply carries either the hexadecimal digest or the hashing error's text.
 */
#include "media/fingerprint_command.hpp"

#include "filesystem_layout/source_path.hpp"
#include "media/file_digest.hpp"

namespace tessaline::media {

Outcome compute_media_fingerprint_command(CommandContext& ctx) {
  TL_TRY(std::string file_path, ctx.args().required<std::string>("filePath"));
  TL_TRY(std::filesystem::path source, filesystem_layout::validate_source_path(file_path));
  return ctx.run_blocking_job("Fingerprint", [source = std::move(source)]() -> Reply {
    auto digest = hash_file_sha256(source);
    if (!digest) return Reply::error(std::move(digest).error());
    return Reply::value(Json{{"fingerprint", *digest}});
  });
}

}  // namespace tessaline::media
