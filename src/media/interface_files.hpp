#pragma once
// The interface's own files (its sound effects) for the media commands. The
// host that embeds the interface hands over, once at start-up, a way to open
// one of them as a readable descriptor; other hosts have none.
#include <functional>
#include <string_view>

#include "lib/result.hpp"
#include "lib/unique_fd.hpp"

namespace tessaline::media {

using InterfaceFileOpener = std::function<Result<UniqueFd>(std::string_view path)>;

void set_interface_file_opener(InterfaceFileOpener opener);

// The file at `path` ("/finish_sound.mp3"), read from the start.
Result<UniqueFd> open_interface_file(std::string_view path);

}  // namespace tessaline::media
