#pragma once
// Puts a verified update archive in place of the installed program folder.
#include <filesystem>
#include <string>

#include "lib/json_read.hpp"
#include "lib/result.hpp"

namespace tessaline::updater {

struct InstallTarget {
  std::filesystem::path program_dir;  // the folder that holds the executable and its sidecars
  std::string executable_name;        // must be in the archive's root as a regular file
};

// The archive (tar, optionally compressed) holds the program folder's contents at
// its root. It is unpacked into a fresh folder beside program_dir, which is then
// swapped in with one rename; on any failure program_dir is left as it was.
Result<void> install_archive(const Bytes& archive, const InstallTarget& target);

}  // namespace tessaline::updater
