#pragma once
// A dispatcher with every command of the build, whose application data
// folder lies in a fresh temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/dispatcher.hpp"
#include "support/dispatch_sync.hpp"
#include "support/temp_dir.hpp"

namespace tessaline::testing {

namespace fs = std::filesystem;

inline std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_text(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// prefix + n, in two steps: GCC 12 misreports "literal" + std::to_string as an overlap.
inline std::string numbered(const char* prefix, long long n) {
  std::string text = prefix;
  text += std::to_string(n);
  return text;
}

// The sorted names of a folder's entries.
inline std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class StorageTest : public ::testing::Test {
 protected:
  StorageTest() { setenv("XDG_DATA_HOME", temp_.path().c_str(), 1); }

  // <base>: the application data folder.
  fs::path base() const { return temp_.path() / "com.tessaline.desktop"; }
  fs::path user_dir(const std::string& user = "u1") const { return base() / "users" / user; }

  void sign_in(const std::string& user = "u1") {
    ASSERT_EQ(call_json(dispatcher_, "set_current_user", {{"userId", user}}), Json());
  }
  Json call(const std::string& name, const Json& args = Json::object()) { return call_json(dispatcher_, name, args); }
  static Json error(const std::string& message) { return Json{{"error", message}}; }

  TempDir temp_;
  AppHandle app_{nullptr};
  Dispatcher dispatcher_{app_};
};

}  // namespace tessaline::testing
