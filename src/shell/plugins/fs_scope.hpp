#pragma once
// Which paths the interface may touch through the file-system commands: the
// program's own folders and their direct children, plus whatever the user
// picked in a dialog during this run. Paths are compared after resolving
// "." / ".." and symbolic links, so a link cannot lead out of the scope.
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "lib/result.hpp"

namespace tessaline::shell {

// The program's folders under the XDG base folders, named by its identifier.
struct AppFolders {
  std::filesystem::path config, data, local_data, cache, log;
  static AppFolders from_environment(const std::string& identifier);
};

class FsScope {
 public:
  explicit FsScope(const AppFolders& folders);

  // A folder itself and the entries directly inside it ("<dir>" and "<dir>/*").
  void allow_folder_and_children(const std::filesystem::path& dir);
  // Called with each path the user picked: a file allows that file, a folder
  // allows itself and everything below it.
  void allow_picked(const std::filesystem::path& path, bool is_directory);

  // The resolved path when it lies in scope, else "forbidden path: <path>".
  Result<std::filesystem::path> admit(const std::string& path) const;
  bool contains(const std::filesystem::path& path) const;

 private:
  struct Entry {
    std::filesystem::path path;
    enum class Kind { Exact, Children, Tree } kind;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

// Absolute, "." and ".." folded, symbolic links of the existing part resolved.
Result<std::filesystem::path> resolve_for_scope(const std::string& path);

}  // namespace tessaline::shell
