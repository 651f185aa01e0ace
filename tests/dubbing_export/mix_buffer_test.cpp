// The dub mix buffer on a full disk and after exports that were killed.
#include "dubbing_export/mix_buffer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "lib/file_io.hpp"
#include "support/temp_dir.hpp"

namespace tessaline::dubbing_export {
namespace {

namespace fs = std::filesystem;

// Sorted because a directory is listed in no fixed order.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The flush hands the text to the kernel while the result can still show a refusal; an error at
// the close in the destructor would go unseen.
bool write_file(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out.flush());
}

// Only a file that has the buffer's name pattern, is old and is not locked may be removed. Each of
// the other three files fails one of these conditions.
TEST(MixBuffer, BuffersOfKilledExportsGoWhenTheNextExportStarts) {
  testing::TempDir dir;
  const fs::path folder = dir.path();
  for (const char* name : {"tessaline-dub-mix-killed.f32", "tessaline-dub-mix-living.f32",
                           "tessaline-dub-mix-fresh.f32", "someone-elses.f32"}) {
    std::ofstream(folder / name) << "samples";
  }
  // The fresh file is left out and keeps its current time; the rest become twice as old as the
  // limit.
  for (const char* name : {"tessaline-dub-mix-killed.f32", "tessaline-dub-mix-living.f32", "someone-elses.f32"}) {
    fs::last_write_time(folder / name, fs::file_time_type::clock::now() - 2 * kStaleTemporaryAge);
  }
  // Another export still holds its buffer.
  const int living = ::open((folder / "tessaline-dub-mix-living.f32").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(living, 0);
  // The lock belongs to this open file and not to the process, so it also counts against another
  // open of the same file made by this test.
  ASSERT_EQ(::flock(living, LOCK_EX), 0);
  {
    auto mix = MixBuffer::create(folder);
    ASSERT_TRUE(mix.ok()) << mix.error();
    // The new buffer picks its own name, so the expected list has to ask for it.
    const std::string own = (*mix)->path().filename().string();
    std::vector<std::string> expected{own, "someone-elses.f32", "tessaline-dub-mix-fresh.f32",
                                      "tessaline-dub-mix-living.f32"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(folder), expected);
  }
  ::close(living);
  // The buffer's own file goes when mix leaves the block, while the living one outlasts even the
  // release of its lock.
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"someone-elses.f32", "tessaline-dub-mix-fresh.f32",
                                                        "tessaline-dub-mix-living.f32"}));
}

TEST(MixBuffer, AFullDiskIsAnErrorNotASignal) {
  testing::TempDir dir;
  // Read before unshare, because inside a new user namespace an unmapped id no longer reads as the
  // real one.
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  // The mount is made in a child so that the test process keeps its own view of the file system.
  // The child leaves by _exit, which skips destructors, so it does not remove the parent's folder.
  // It exits with 77 for no namespace, 2 for no buffer, 3 for a wrong result and 0 for success.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A 1 MiB tmpfs of our own, mounted in a user and mount namespace.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
    // An unprivileged process must deny setgroups before it may write gid_map. Mapping id 0 to the
    // caller makes the child root inside the namespace, which the mount needs.
    if (!write_file("/proc/self/setgroups", "deny") ||
        !write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      ::_exit(77);
    if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=1m") != 0) ::_exit(77);
    auto mix = MixBuffer::create(dir.path());
    if (!mix.ok()) ::_exit(2);
    // Ten seconds of stereo: 3.5 MB into a 1 MiB disk.
    const std::vector<float> frames(2 * 44100 * 10, 0.25f);
    auto added = (*mix)->add(0, frames);
    const bool refused = !added.ok() && added.error() == "Failed to grow dub mix buffer: No space left on device";
    ::_exit(refused ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Checked first, because an exit status means something only when the child ended by itself.
  ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no user namespaces to mount a small tmpfs in";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tessaline::dubbing_export
