/*
 * Checks how a file name supplied by the caller becomes a stored upload: first the name clean-up
 * on its own, then the write_temp_upload_file command with real files. The command picks its
 * folder from XDG_CACHE_HOME or HOME, so the tests point these variables into a temporary
 * directory before they call it. The variables belong to the whole process, which is why they are
 * put back or cleared afterwards.
 */
#include "backend/temp_upload_file.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "backend/backend_fixture.hpp"
#include "support/temp_dir.hpp"

using namespace tessaline;
using tessaline::testing::call_json;
using tessaline::testing::err;
namespace fs = std::filesystem;

namespace {

std::string read_file(const std::string& path) {
  // Binary mode keeps the bytes as they are; a file that cannot be opened reads as an empty
  // string.
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Both slashes separate components, and trailing separators and "." parts are skipped. A single
// letter before a colon counts as a drive and is dropped, so "a:b" gives "b", while "ab:c" gives
// "ab_c". Replacement goes by code point and not by byte: "日本" becomes two underscores and the
// emoji one. Where no usable component is left, as for "..", a drive root or a bare network share,
// the name is upload.bin.
TEST(backend_temp_upload_name, LastWindowsPathComponentSanitised) {
  struct Case {
    std::string given;
    std::string expected;
  } cases[] = {
      {"clip.wav", "clip.wav"},
      {"C:\\Users\\me\\clip one.wav", "clip_one.wav"},
      {"C:/Users/me/clip.wav", "clip.wav"},
      {"..\\..\\secret.txt", "secret.txt"},
      {"../../x.wav", "x.wav"},
      {"dir/name/", "name"},
      {"dir\\name\\\\", "name"},
      {"a/./", "a"},
      {"a/b/.", "b"},
      {"C:rel.txt", "rel.txt"},
      {"\\\\server\\share\\f.txt", "f.txt"},
      {"a:b", "b"},
      {"ab:c", "ab_c"},
      {"résumé.pdf", "r_sum_.pdf"},
      {"日本.txt", "__.txt"},
      {"voice😀.mp3", "voice_.mp3"},
      {"a$b%c d!.wav", "a_b_c_d_.wav"},
      {"-_.", "-_."},
      {"...", "..."},
      {"", "upload.bin"},
      {".", "upload.bin"},
      {"..", "upload.bin"},
      {"a/..", "upload.bin"},
      {"./", "upload.bin"},
      {"/", "upload.bin"},
      {"\\", "upload.bin"},
      {"C:", "upload.bin"},
      {"C:\\", "upload.bin"},
      {"\\\\server\\share", "upload.bin"},
  };
  for (const auto& c : cases) EXPECT_EQ(backend::temp_upload_file_name(c.given), c.expected) << c.given;
}

class WriteTempUploadFileTest : public ::testing::Test {
 protected:
  // Set before each test, so files land in that test's own directory.
  void SetUp() override { setenv("XDG_CACHE_HOME", dir.path().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_CACHE_HOME"); }

  Json write(const Json& args) { return call_json(dispatcher, "write_temp_upload_file", args); }
  // Built from the directory and not from the environment, so it stays the same when a test
  // changes XDG_CACHE_HOME.
  std::string uploads() const { return (dir.path() / "com.tessaline.desktop" / "backend-uploads").string(); }

  tessaline::testing::TempDir dir;
  // Declared before the dispatcher, which is constructed from it; members are initialised in the
  // order of declaration.
  AppHandle app{nullptr};
  Dispatcher dispatcher{app};
};

// Suites are named after the subsystem so `ctest -R backend` selects them.
using backend_temp_upload_file = WriteTempUploadFileTest;

TEST_F(backend_temp_upload_file, WritesStampedFilesIntoTheUploadFolder) {
  // The stamp is captured for the comparison below and may not start with a zero.
  const std::regex name_pattern("([1-9][0-9]*)-clip_one\\.wav");
  Json first = write({{"fileName", "C:\\media\\clip one.wav"}, {"data", {0, 1, 254, 255}}});
  ASSERT_TRUE(first.is_string()) << first;
  fs::path p1 = first.get<std::string>();
  EXPECT_EQ(p1.parent_path().string(), uploads());
  std::smatch m;
  std::string n1 = p1.filename().string();
  ASSERT_TRUE(std::regex_match(n1, m, name_pattern)) << n1;
  // The length is given because the data starts with a NUL byte, which would end a plain literal
  // at once.
  EXPECT_EQ(read_file(p1), std::string("\x00\x01\xfe\xff", 4));

  // Cleans up to the same name as the first file, so the stamp alone keeps the two apart.
  Json second = write({{"fileName", "clip one.wav"}, {"data", {7}}});
  ASSERT_TRUE(second.is_string()) << second;
  fs::path p2 = second.get<std::string>();
  std::string n2 = p2.filename().string();
  std::smatch m2;
  ASSERT_TRUE(std::regex_match(n2, m2, name_pattern)) << n2;
  // Compared as numbers, since as text a longer stamp could sort before a shorter one.
  EXPECT_GT(std::stoull(m2[1]), std::stoull(m[1])) << "a later stamp";
  EXPECT_EQ(read_file(p1), std::string("\x00\x01\xfe\xff", 4)) << "the first file stays";
  EXPECT_EQ(read_file(p2), "\x07");

  // An empty list is valid data and creates a file of 0 bytes.
  Json empty = write({{"fileName", ".."}, {"data", Json::array()}});
  ASSERT_TRUE(empty.is_string()) << empty;
  EXPECT_TRUE(empty.get<std::string>().ends_with("-upload.bin"));
  EXPECT_EQ(fs::file_size(empty.get<std::string>()), 0u);
}

// Values must fit a byte, so 256 and -1 are refused just outside the range of 0 to 255.
TEST_F(backend_temp_upload_file, ArgumentAndFileErrors) {
  const std::string data_error = "invalid args `data` for command `write_temp_upload_file`: ";
  struct Case {
    Json args;
    Json expected;
  } cases[] = {
      {{{"fileName", "a"}, {"data", {1, 256}}}, err(data_error + "invalid value: integer `256`, expected u8")},
      {{{"fileName", "a"}, {"data", {-1}}}, err(data_error + "invalid value: integer `-1`, expected u8")},
      {{{"fileName", "a"}, {"data", "abc"}}, err(data_error + "invalid type: string \"abc\", expected a sequence")},
      {{{"data", {1}}},
       err("invalid args `fileName` for command `write_temp_upload_file`: command write_temp_upload_file missing "
           "required key fileName")},
  };
  for (const auto& c : cases) EXPECT_EQ(write(c.args), c.expected) << c.args.dump();
  // Has to come before the later writes, which use the same cache directory.
  EXPECT_FALSE(fs::exists(uploads())) << "nothing is written after an argument error";

  // The cache folder lies under a regular file.
  std::ofstream(dir.path() / "plain-file") << "x";
  // A folder cannot be created below a regular file, so the failure comes from creating the folder
  // and not from writing.
  setenv("XDG_CACHE_HOME", (dir.path() / "plain-file").c_str(), 1);
  EXPECT_EQ(write({{"fileName", "a"}, {"data", {1}}}), err("Failed to create uploads dir: Not a directory"));

  // A name longer than the file system allows cannot be written.
  setenv("XDG_CACHE_HOME", dir.path().c_str(), 1);
  // The clean-up does not shorten names, so the 300 characters reach the file system, where the
  // usual limit is 255 bytes.
  EXPECT_EQ(write({{"fileName", std::string(300, 'n')}, {"data", {1}}}),
            err("Failed to write temp upload file: File name too long"));
}

TEST_F(backend_temp_upload_file, CacheFolderFromTheEnvironment) {
  // A relative XDG_CACHE_HOME is ignored in favour of ~/.cache.
  setenv("XDG_CACHE_HOME", "relative/cache", 1);
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", (dir.path() / "home").c_str(), 1);
  Json got = write({{"fileName", "x.wav"}, {"data", {1}}});
  // Restored before the assertion, which leaves the test at once when it fails.
  setenv("HOME", home.c_str(), 1);
  ASSERT_TRUE(got.is_string()) << got;
  EXPECT_EQ(fs::path(got.get<std::string>()).parent_path(),
            dir.path() / "home" / ".cache" / "com.tessaline.desktop" / "backend-uploads");

  // A folder name that is not valid UTF-8 cannot be replied as text; the file stays.
  fs::path odd = dir.path() / std::string("caf\xe9", 4);
  // The byte E9 at the end of the folder name is a legal path byte on Linux but not valid UTF-8.
  setenv("XDG_CACHE_HOME", odd.c_str(), 1);
  EXPECT_EQ(write({{"fileName", "x.wav"}, {"data", {1}}}), err("Invalid temp upload file path"));
  auto folder = odd / "com.tessaline.desktop" / "backend-uploads";
  // The one entry shows that the write succeeded and that the error arose in returning the path.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
