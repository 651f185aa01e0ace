// Finding ffmpeg and ffprobe beside the executable, and running a program.
#include "media/sidecar.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "support/temp_dir.hpp"

namespace tessaline::media {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const std::string kTriple = "x86_64-unknown-linux-gnu";

// One folder layout and the program paths the lookup must give for it.
struct LookupCase {
  const char* label;
  std::vector<std::string> files;    // created as empty files in the folder
  std::vector<std::string> folders;  // created as folders
  std::string ffmpeg;                // expected, "<dir>/" standing for the folder
  std::string ffprobe;
};

// The rows show that ffprobe follows ffmpeg: it is taken from the folder only when it has the same
// form of name, plain or suffixed, as the ffmpeg found there. A plain ffmpeg beside a suffixed
// ffprobe therefore gives the bare name for ffprobe, and so does an ffprobe on its own.
TEST(SidecarLookup, FollowsTheTable) {
  const std::string s = "ffmpeg-" + kTriple;
  const std::string p = "ffprobe-" + kTriple;
  const std::vector<LookupCase> cases = {
      {"nothing beside", {}, {}, "ffmpeg", "ffprobe"},
      {"plain pair", {"ffmpeg", "ffprobe"}, {}, "<dir>/ffmpeg", "<dir>/ffprobe"},
      {"plain wins over suffixed", {"ffmpeg", s, "ffprobe", p}, {}, "<dir>/ffmpeg", "<dir>/ffprobe"},
      {"plain ffmpeg, only suffixed ffprobe", {"ffmpeg", p}, {}, "<dir>/ffmpeg", "ffprobe"},
      {"suffixed pair", {s, p}, {}, "<dir>/" + s, "<dir>/" + p},
      {"ffprobe alone", {"ffprobe"}, {}, "ffmpeg", "ffprobe"},
      {"a folder counts", {}, {"ffmpeg"}, "<dir>/ffmpeg", "ffprobe"},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    // These one-byte files are not executable, so a match rests on the name being there, not on a
    // program that could run.
    for (const auto& f : c.files) std::ofstream(dir.path() / f).put('x');
    for (const auto& f : c.folders) fs::create_directory(dir.path() / f);
    // The table is built before each case has its folder, so the six characters "<dir>/" are
    // replaced only here; bare names pass through unchanged.
    auto expand = [&](std::string text) {
      if (text.rfind("<dir>/", 0) == 0) text = (dir.path() / text.substr(6)).string();
      return text;
    };
    EXPECT_EQ(locate_ffmpeg_sidecar_in(dir.path()), expand(c.ffmpeg));
    EXPECT_EQ(locate_ffprobe_sidecar_in(dir.path()), expand(c.ffprobe));
  }
  // With no folder to look in, the bare names are left for the search through PATH.
  EXPECT_EQ(locate_ffmpeg_sidecar_in(std::nullopt), "ffmpeg");
  EXPECT_EQ(locate_ffprobe_sidecar_in(std::nullopt), "ffprobe");
}

TEST(SidecarLookup, NothingBesideTheTestBinaryMeansTheBareNames) {
  // The real lookup looks beside this test program, where nothing may be left.
  EXPECT_EQ(locate_ffmpeg_sidecar(), "ffmpeg");
  EXPECT_EQ(locate_ffprobe_sidecar(), "ffprobe");
  EXPECT_EQ(locate_sidecar("ffprobe"), "ffprobe");
}

TEST(RunSidecar, GivesStandardOutputAndDropsStandardError) {
  // The shell takes the argument after the script as $0, so "ignored" prints nothing. The two
  // writes join to "a bc" with the space kept.
  auto out = run_sidecar("/bin/sh", "ffmpeg", {"-c", "printf 'a b'; echo noise >&2; printf c", "ignored"});
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(*out, "a bc");
}

TEST(RunSidecar, StandardInputIsEmpty) {
  // wc ends only when its input does, so a standard input left open would keep this call waiting.
  auto out = run_sidecar("/bin/sh", "ffmpeg", {"-c", "wc -c"});
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(std::stoi(*out), 0);
}

TEST(RunSidecar, DrainsBothLargeStreams) {
  // 4 MiB on each pipe: a runner that read one stream after the other would stall.
  auto out = run_sidecar("/bin/sh", "ffmpeg", {"-c", "head -c 4194304 /dev/zero | tee /dev/stderr"});
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(out->size(), 4194304u);
}

TEST(RunSidecar, ExitFailureKeepsTheWholeStandardError) {
  auto plain = run_sidecar("/bin/sh", "ffprobe", {"-c", "printf 'bad input\\nsecond line\\n' >&2; exit 3"});
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error(), "ffprobe exited with error: bad input\nsecond line\n");

  // The caller's text replaces the whole "ffmpeg exited with error: " prefix. Death by a signal
  // counts as failure too, and the byte 0xFF, never valid in UTF-8, arrives as the replacement
  // character U+FFFD.
  auto own = run_sidecar("/bin/sh", "ffmpeg", {"-c", "printf '\\377x' >&2; kill -9 $$"}, std::string("Own text: "));
  ASSERT_FALSE(own.ok());
  EXPECT_EQ(own.error(), "Own text: \xEF\xBF\xBDx");
}

TEST(RunSidecar, AProgramThatCannotStartIsNotFound) {
  TempDir dir;
  // The lookup accepts a folder of this name, so the refusal comes only when it is started.
  fs::create_directory(dir.path() / "ffmpeg");
  auto folder = run_sidecar((dir.path() / "ffmpeg").string(), "ffmpeg", {"-version"});
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "ffmpeg not found: Permission denied");

  // The message carries the display name from the second argument, not the program that was tried.
  auto missing = run_sidecar("tessaline-no-such-program", "ffprobe", {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "ffprobe not found: No such file or directory");
}

TEST(RunSidecar, RunsDebiansFfmpegThroughPath) {
  auto out = run_sidecar(locate_ffmpeg_sidecar(), "ffmpeg", {"-hide_banner", "-version"});
  ASSERT_TRUE(out.ok()) << out.error();
  // Searching backwards from position 0 can match only there, so this is a test for the prefix.
  EXPECT_EQ(out->rfind("ffmpeg version", 0), 0u);
}

}  // namespace
}  // namespace tessaline::media
