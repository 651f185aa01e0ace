/*
 * Validates a path and returns its canonical text, testing that text for UTF-8 and not the input,
 * since resolving a path can bring in other names.
 */
#include "renderer/source_path_text.hpp"

#include "filesystem_layout/source_path.hpp"
#include "lib/utf8_text.hpp"

namespace tessaline::renderer {

Result<std::string> source_path_string(const std::string& path) {
  TL_TRY(std::filesystem::path canonical, filesystem_layout::validate_source_path(path));
  std::string text = canonical.string();
  if (!is_valid_utf8(text)) return fail("Source path is not valid UTF-8");
  return text;
}

}  // namespace tessaline::renderer
