// Source paths on the kernel's own file systems are refused.
#include "filesystem_layout/source_path.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "support/temp_dir.hpp"

namespace tessaline {
namespace {

TEST(SourcePathRefusal, KernelFileSystemsAreNotFiles) {
  std::vector<std::string> refused = {"/proc/self/environ", "/proc/self/status"};
  for (const char* sys_file : {"/sys/kernel/uevent_seqnum", "/sys/kernel/profiling"}) {
    if (::access(sys_file, R_OK) == 0) refused.push_back(sys_file);
  }
  // A regular file on a file system mounted under /dev.
  const std::string shm_file = "/dev/shm/tessaline-source-path-" + std::to_string(::getpid());
  if (std::ofstream(shm_file) << "x") refused.push_back(shm_file);
  for (const auto& path : refused) {
    SCOPED_TRACE(path);
    auto checked = filesystem_layout::validate_source_path(path);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error(), "Source path must point to a file");
  }
  ::unlink(shm_file.c_str());

  testing::TempDir dir;
  std::ofstream(dir.path() / "ok.bin") << "x";
  EXPECT_TRUE(filesystem_layout::validate_source_path((dir.path() / "ok.bin").string()).ok());
}

}  // namespace
}  // namespace tessaline
