/*
 * Stores bytes from the interface under the app's cache folder and replies with the path of the
 * new file. The command moves its arguments into a blocking job, which makes the folder, builds a
 * file name and writes the data. The name joins a time stamp to the last component of the given
 * name, reduced to plain ASCII, so folders in the given name do not affect where the file goes.
 */
#include "backend/temp_upload_file.hpp"

#include <glib.h>

#include <chrono>
#include <optional>
#include <vector>

#include "backend/local_file.hpp"
#include "lib/app_dirs.hpp"
#include "lib/file_io.hpp"

namespace tessaline::backend {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Drops a drive ("C:") or UNC ("\\server\share") prefix.
std::string_view strip_prefix(std::string_view path) {
  // Only the two characters go, so "C:report.txt" gives "report.txt".
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') return path.substr(2);
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    std::string_view rest = path.substr(2);
    // The first round drops the server and the separator after it, the second drops the share:
    // "\\server\share\a.txt" leaves "\a.txt". A path that ends at the share leaves nothing.
    for (int i = 0; i < 2 && !rest.empty(); ++i) {
      std::size_t end = 0;
      while (end < rest.size() && !is_separator(rest[end])) ++end;
      rest = rest.substr(end);
      if (i == 0 && !rest.empty()) rest = rest.substr(1);
    }
    return rest;
  }
  return path;
}

std::optional<std::string_view> last_component(std::string_view given) {
  std::string_view path = strip_prefix(given);
  std::optional<std::string_view> last;
  std::size_t pos = 0;
  while (pos < path.size()) {
    std::size_t end = pos;
    while (end < path.size() && !is_separator(path[end])) ++end;
    std::string_view part = path.substr(pos, end - pos);
    // Empty parts and "." are passed over, so "a/b/" and "a/b/." both give "b".
    if (!part.empty() && part != ".") last = part;
    // May step past the end after the last part; the loop condition then stops before substr is
    // called again.
    pos = end + 1;
  }
  // Only a final ".." is refused, because it names no file: "a/.." gives nothing, while "a/../b"
  // gives "b".
  if (!last || *last == "..") return std::nullopt;
  return last;
}

}  // namespace

std::string sanitize_upload_file_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // In UTF-8 only the first byte of a character yields '_': "é" is C3 A9, where C3 is replaced
    // and A9 skipped, so "café.wav" becomes "caf_.wav".
    if ((c & 0xC0) == 0x80) continue;  // continuation byte of a character already replaced
    bool keep = (c < 0x80) &&
                (is_ascii_letter(static_cast<char>(c)) || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-');
    out += keep ? static_cast<char>(c) : '_';
  }
  return out;
}

std::string temp_upload_file_name(std::string_view given) {
  auto component = last_component(given);
  if (!component) return "upload.bin";
  // The component has to be picked first, since sanitising turns separators into '_' and "a/b.txt"
  // would end up as "a_b.txt".
  return sanitize_upload_file_name(*component);
}

std::uint64_t upload_stamp() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  // Without the test, a negative count would wrap to a huge unsigned number.
  return ns > 0 ? static_cast<std::uint64_t>(ns) : 0;
}

Result<std::string> write_temp_upload_file(const std::string& file_name, const Bytes& data) {
  auto cache = app_cache_dir();
  if (!cache) return fail("Failed to resolve app cache dir: " + cache.error());
  std::string folder = cache->string() + "/" + std::string(kUploadFolderName);
  auto created = file_step([&] { return create_folders(folder); });
  if (!created) return fail("Failed to create uploads dir: " + created.error());

  // The stamp keeps uploads of the same name apart as long as the clock gives them different
  // values.
  std::string path = folder + "/" + std::to_string(upload_stamp()) + "-" + temp_upload_file_name(file_name);
  auto written = file_step([&]() -> Result<void> {
    auto done = write_file_durably(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!done) return fail(os_error_text(done.error()));
    return {};
  });
  if (!written) return fail("Failed to write temp upload file: " + written.error());
  // The path is returned as JSON text, which has to be UTF-8. The stamp, the folder name and the
  // sanitised file name are ASCII, so only the cache folder's own path can fail here.
  if (!g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr)) {
    return fail("Invalid temp upload file path");
  }
  return path;
}

Outcome write_temp_upload_file_command(CommandContext& ctx) {
  TL_TRY(std::string file_name, ctx.args().required<std::string>("fileName"));
  TL_TRY(Bytes data, ctx.args().required<Bytes>("data"));
  // The job owns the name and the bytes, so it does not depend on this function's locals.
  return ctx.run_blocking_job("Temp upload file",
                              [file_name = std::move(file_name), data = std::move(data)]() -> Reply {
                                auto path = write_temp_upload_file(file_name, data);
                                if (!path) return Reply::error(std::move(path).error());
                                return Reply::value(Json(*path));
                              });
}

}  // namespace tessaline::backend
