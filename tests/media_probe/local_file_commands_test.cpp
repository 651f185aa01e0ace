// Local file information, bytes and relink checks through the command tool.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "media/lavfi_media.hpp"
#include "support/invoke_process.hpp"
#include "support/temp_dir.hpp"

namespace tessaline::testing {
namespace {

namespace fs = std::filesystem;

// Puts the path into the arguments exactly as given, so a relative path or a link reaches the
// command unresolved and the command's own path checks are what gets tested.
Json request(const char* cmd, const fs::path& path) { return {{"cmd", cmd}, {"args", {{"path", path.string()}}}}; }

class LocalFiles : public ::testing::Test {
 protected:
  // Sends all requests through one session and relies on one answer line per request, in request
  // order, so lines[i] belongs to requests[i]. Exit code 0 is expected even when requests are
  // refused, because a refusal is an answer too. The checks here don't stop the test, so callers
  // must assert the line count before they index.
  std::vector<Json> run(const std::vector<Json>& requests) {
    auto result = invoke_session(requests);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    auto lines = result.lines();
    EXPECT_EQ(lines.size(), requests.size()) << result.out;
    return lines;
  }
  TempDir dir;
};

TEST_F(LocalFiles, RelinkClassifiesMediaByItsStreams) {
  const fs::path audio = make_tone_file(dir.path(), "tone.m4a", 1.0, false);
  const fs::path video = make_tone_file(dir.path(), "clip.mp4", 1.0, true);
  const fs::path cover = dir.path() / "cover.mp3";
  // Builds one audio stream plus a single PNG frame flagged as an attached picture. The file does
  // hold a video stream, so a test for "has video" alone would misclassify it; the flag has to be
  // looked at.
  make_media({"-f",
              "lavfi",
              "-i",
              "sine=duration=1",
              "-f",
              "lavfi",
              "-i",
              "testsrc=size=32x24:duration=1",
              "-map",
              "0",
              "-map",
              "1",
              "-frames:v",
              "1",
              "-c:v",
              "png",
              "-disposition:v",
              "attached_pic",
              "-c:a",
              "libmp3lame",
              cover.string()});
  const fs::path still = dir.path() / "still.png";
  // One frame without sound and without the attached picture flag, which must count as neither
  // audio nor video.
  make_media({"-f", "lavfi", "-i", "testsrc=size=32x24:duration=1", "-frames:v", "1", still.string()});
  const fs::path silent_video = dir.path() / "silent.mp4";
  // Video with no audio stream at all, to show that sound isn't needed for the kind "video".
  make_media({"-f", "lavfi", "-i", "testsrc=size=32x24:rate=10:duration=1", "-c:v", "mpeg4", silent_video.string()});

  auto lines = run({request("validate_relink_candidate", audio), request("validate_relink_candidate", video),
                    request("validate_relink_candidate", cover), request("validate_relink_candidate", still),
                    request("validate_relink_candidate", silent_video)});
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0]["mediaKind"], "audio");
  EXPECT_EQ(lines[0]["sourcePath"], audio.string());
  EXPECT_EQ(lines[0]["size"], fs::file_size(audio));
  EXPECT_EQ(lines[1]["mediaKind"], "video");
  EXPECT_EQ(lines[2]["mediaKind"], "audio") << "a cover picture is not a video";
  // Compares the whole answer, so a refusal may carry no key besides "error".
  EXPECT_EQ(lines[3],
            Json({{"error", "unsupported_media_kind: Source must contain a playable video or audio stream"}}));
  EXPECT_EQ(lines[4]["mediaKind"], "video");
  std::vector<std::string> keys;
  // Collects the keys in iteration order. The expected order isn't alphabetical, so this holds
  // only while Json keeps insertion order and the command writes its fields in this sequence.
  for (auto it = lines[0].begin(); it != lines[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"sourcePath", "size", "lastModified", "mediaKind"}));
}

TEST_F(LocalFiles, RelinkRefusalsCarryTheirCodes) {
  const fs::path text = dir.path() / "notes.txt";
  std::ofstream(text) << "plain words\n";
  const fs::path link = dir.path() / "link.txt";
  fs::create_symlink(text, link);
  const fs::path empty = dir.path() / "empty.mp4";
  // The temporary stream creates a file of zero bytes and closes it at the end of the statement,
  // before the session starts.
  std::ofstream{empty};
  const fs::path locked = dir.path() / "locked.mp4";
  std::ofstream(locked) << "x";
  fs::permissions(locked, fs::perms::none);
  // Root can read a file whatever its permission bits say, so the last expectation is skipped for
  // that user.
  const bool root = ::geteuid() == 0;

  auto lines = run({request("validate_relink_candidate", link), request("validate_relink_candidate", empty),
                    request("validate_relink_candidate", "/proc/self/environ"),
                    request("validate_relink_candidate", "relative.mp4"),
                    request("validate_relink_candidate", dir.path()), request("validate_relink_candidate", locked)});
  ASSERT_EQ(lines.size(), 6u);
  const std::string probe_text = lines[0]["error"];
  // The message names the target and not the link, which shows that the path is resolved before it
  // is probed. Only the start is compared, since the tail is the prober's own wording; rfind with
  // position 0 is a prefix test.
  EXPECT_EQ(probe_text.rfind("probe_failed: Failed to open " + text.string() + ": ", 0), 0u) << probe_text;
  const std::string empty_text = lines[1]["error"];
  EXPECT_EQ(empty_text.rfind("probe_failed: Failed to open " + empty.string() + ": ", 0), 0u) << empty_text;
  // The kernel reports this proc entry as a regular file, yet the answer must be the same as for a
  // folder.
  EXPECT_EQ(lines[2], Json({{"error", "unreadable_source: Source path must point to a file"}}));
  EXPECT_EQ(lines[3], Json({{"error", "unreadable_source: Source path must be absolute"}}));
  EXPECT_EQ(lines[4], Json({{"error", "unreadable_source: Source path must point to a file"}}));
  if (!root) {
    EXPECT_EQ(lines[5],
              Json({{"error", "unreadable_source: Failed to open source file for reading: Permission denied"}}));
  }
}

TEST_F(LocalFiles, InfoAndBytes) {
  const fs::path small = dir.path() / "small.bin";
  // The explicit length of 3 is needed because the text starts with a NUL; without it the string
  // would be empty.
  std::ofstream(small, std::ios::binary) << std::string("\x00\x7f\xff", 3);
  const fs::path empty = dir.path() / "empty.bin";
  std::ofstream{empty};
  const fs::path old = make_tone_file(dir.path(), "old.m4a", 0.5, false);
  // Access and modification time, both 1000 seconds before the epoch. Such a time can't be given
  // as an unsigned count, and the answers below must show 0 instead of a wrapped huge number.
  timespec before_1970[2] = {{-1000, 0}, {-1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), before_1970, 0), 0);
  const fs::path large = dir.path() / "large.bin";
  { std::ofstream grow(large); }
  // One byte over the limit of 268435456, so this is the smallest size that must be refused.
  fs::resize_file(large, 268435456 + 1);  // sparse: costs no disk

  auto lines = run({request("get_local_file_info", small), request("get_local_file_bytes", small),
                    request("get_local_file_info", empty), request("get_local_file_bytes", empty),
                    request("get_local_file_info", old), request("validate_relink_candidate", old),
                    request("get_local_file_bytes", large), request("get_local_file_info", "/proc/self/environ"),
                    request("get_local_file_bytes", dir.path() / "missing.bin")});
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0]["size"], 3);
  struct stat st {};
  ASSERT_EQ(::stat(small.c_str(), &st), 0);
  // Milliseconds are cut off, not rounded: 12 s and 345678901 ns give 12000 + 345 = 12345.
  EXPECT_EQ(lines[0]["lastModified"], st.st_mtim.tv_sec * 1000 + st.st_mtim.tv_nsec / 1000000);
  // Bytes come back as unsigned numbers, so 0xff must read 255 and not -1.
  EXPECT_EQ(lines[1], Json::parse("[0,127,255]"));
  // The time is copied from the answer itself, so this line checks the size and the set of keys,
  // not the time's value.
  EXPECT_EQ(lines[2], Json::parse(R"({"size":0,"lastModified":)" +
                                  std::to_string(lines[2]["lastModified"].get<std::uint64_t>()) + "}"));
  EXPECT_EQ(lines[3], Json::array());
  EXPECT_EQ(lines[4]["lastModified"], 0);
  EXPECT_EQ(lines[5]["lastModified"], 0);
  EXPECT_EQ(lines[5]["mediaKind"], "audio");
  // Outside the relink command the same kinds of failure come without a code such as
  // "unreadable_source: " in front.
  EXPECT_EQ(lines[6], Json({{"error", "Failed to read file bytes: file is larger than 268435456 bytes"}}));
  EXPECT_EQ(lines[7], Json({{"error", "Source path must point to a file"}}));
  const std::string missing = lines[8]["error"];
  // A missing file already fails while its path is being resolved; the rest of the text is left
  // open.
  EXPECT_EQ(missing.rfind("Failed to canonicalize source path: ", 0), 0u) << missing;
}

}  // namespace
}  // namespace tessaline::testing
