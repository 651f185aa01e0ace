#pragma once
// Preparing a signed-in user's tree: base folders, layout.json, and removal
// of the media folder of the oldest layout.
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace tessaline::filesystem_layout {

// The exact bytes of layout.json.
std::string_view layout_json_text();

Result<void> ensure_layout(const std::string& user_id);

}  // namespace tessaline::filesystem_layout
