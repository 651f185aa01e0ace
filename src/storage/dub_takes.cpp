// Dub takes arrive as Base64 text and are stored as files; the reply is the path.
#include <filesystem>

#include "filesystem_layout/user_dirs.hpp"
#include "lib/base64.hpp"
#include "lib/file_io.hpp"
#include "lib/identifiers.hpp"
#include "lib/utf8_text.hpp"
#include "storage/storage_commands.hpp"
#include "storage/storage_lock.hpp"

namespace tessaline::storage {
namespace {

using std::filesystem::path;

// One save request as it arrived. The project and media ids choose the folder, the clause group id
// becomes the file name, and the audio is still Base64 text at this point.
struct DubTake {
  std::string project_id;
  std::string media_id;
  std::string clause_group_id;
  std::string audio_base64;
};

Result<Json> save_take(const std::string& user, const DubTake& take) {
  auto bytes = decode_base64_strict(take.audio_base64);
  if (!bytes) return fail("Invalid dub audio encoding: " + bytes.error());
  TL_TRY(std::string clause_group, validate_path_segment(take.clause_group_id, "clause_group_id"));
  TL_TRY(path folder, filesystem_layout::dubbing_dir(user, take.project_id, take.media_id));
  const path target = folder / (clause_group + ".mp3");
  static const AtomicWriteMessages messages{
      "Failed to write dub audio: ", "Failed to finalize dub audio: ", "Failed to finalize dub audio: "};
  // A view of the decoded bytes, not a copy, so `bytes` has to live until the write has returned.
  std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  TL_CHECK(write_file_atomically(target, data, messages));
  // JSON text has to be UTF-8 and a Linux path need not be, hence the conversion.
  return Json(to_utf8_lossy(target.string()));
}

}  // namespace

void add_dub_take_commands(CommandRegistry& registry) {
  registry.add_task("save_dubbing_audio", [](CommandContext& ctx) -> Outcome {
    DubTake take;
    TL_TRY(take.project_id, ctx.args().required<std::string>("projectId"));
    TL_TRY(take.media_id, ctx.args().required<std::string>("mediaId"));
    TL_TRY(take.clause_group_id, ctx.args().required<std::string>("clauseGroupId"));
    TL_TRY(take.audio_base64, ctx.args().required<std::string>("audioBase64"));
    return run_storage_command(ctx, [&](const std::string& user) { return save_take(user, take); });
  });
}

}  // namespace tessaline::storage
