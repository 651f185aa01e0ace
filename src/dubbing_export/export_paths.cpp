/*
 * Checks the two kinds of path an export uses, before they reach ffmpeg. The output path is
 * checked for form and for its folder, since the file itself may not exist yet; take paths go
 * through the shared source check, and only the error text is changed.
 */
#include "dubbing_export/export_paths.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "filesystem_layout/source_path.hpp"

namespace tessaline::dubbing_export {

Result<std::filesystem::path> validate_export_path(const std::string& output_path) {
  const std::string prefix = "Invalid export path: ";
  if (output_path.empty() || output_path.front() != '/') return fail(prefix + "the path must be absolute");
  // C calls stop at a NUL, so the path checked below would differ from the string given.
  if (output_path.find('\0') != std::string::npos) return fail(prefix + "the path contains a NUL character");
  const std::filesystem::path path(output_path);
  std::string extension = path.extension().string();
  // Lets "Mix.WAV" pass. The unsigned char parameter matters: tolower is undefined for negative
  // values.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // A file named just ".wav" is refused too, because std::filesystem reads that as a stem without
  // an extension.
  if ((extension != ".wav" && extension != ".mp3") || path.stem().empty())
    return fail(prefix + "the file name must end in .wav or .mp3");
  struct stat st {};
  if (::stat(path.parent_path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return fail(prefix + "the folder " + path.parent_path().string() + " does not exist");
  return path;
}

Result<std::filesystem::path> validate_take_path(const std::string& take_path) {
  auto checked = filesystem_layout::validate_source_path(take_path);
  if (!checked) return fail("Invalid dub take path: " + checked.error());
  return std::move(checked).value();
}

}  // namespace tessaline::dubbing_export
