// The one file writer and reader against what others leave in their way:
// links, FIFOs, devices, other writers' temporary files and lock holders.
#include "lib/file_io.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/file_lock.hpp"
#include "support/temp_dir.hpp"

using namespace tessaline;
namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The stream is a temporary that closes at the end of the statement, so the text is in the file
// when this returns. It truncates what was there and follows links.
void write_text(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Moves the modification time back, so a test can make a file stale without waiting. Use it after
// writing, because a write sets the time to now.
void age(const fs::path& file, std::chrono::seconds by) {
  fs::last_write_time(file, fs::file_time_type::clock::now() - by);
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting lets the tests compare whole listings.
  std::sort(names.begin(), names.end());
  return names;
}

// A different prefix for each step, so an error text shows which step of the write failed.
const AtomicWriteMessages kMessages{"temp: ", "replace: ", "finalize: "};

}  // namespace

TEST(file_io, ReadsOnlyRegularFilesNeverWaitOnAFifoAndStopAtTheirBound) {
  tessaline::testing::TempDir dir;
  // Nobody opens the other end, so a plain blocking open for reading would hang the test here.
  const fs::path fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir.path() / "folder");
  write_text(dir.path() / "plain", "bytes");
  fs::create_symlink("plain", dir.path() / "link");
  fs::create_symlink("/dev/zero", dir.path() / "zero");
  fs::create_symlink("fifo", dir.path() / "to-fifo");
  constexpr FinalLink kFollow = FinalLink::Follow, kRefuse = FinalLink::Refuse;
  const std::string loop = "Too many levels of symbolic links";
  struct Case {
    fs::path path;
    std::string error;  // empty: the bytes "bytes"
    // Concerns a link at the last part of the path. With Refuse, the link to /dev/zero fails as a
    // link; with Follow, it fails for what it leads to.
    FinalLink link = FinalLink::Follow;
    // The bound is inclusive: the five bytes of "plain" pass with 5 and fail with 4. It has to
    // hold for the bytes really read, because /proc/self/maps reports size 0 and would pass a
    // check of the size alone.
    std::uint64_t bound = kNoReadLimit;
  };
  // /proc files say 0 bytes and hold more: a file that grows while it is read.
  for (const auto& c : std::vector<Case>{{fifo, "not a regular file"},
                                         {"/dev/zero", "not a regular file"},
                                         {"/dev/null", "not a regular file"},
                                         {dir.path() / "folder", "Is a directory"},
                                         {dir.path() / "missing", "No such file or directory"},
                                         {dir.path() / "link", ""},
                                         {dir.path() / "plain", ""},
                                         {dir.path() / "link", loop, kRefuse},
                                         {dir.path() / "zero", "not a regular file", kFollow},
                                         {dir.path() / "zero", loop, kRefuse},
                                         {dir.path() / "to-fifo", "not a regular file", kFollow},
                                         {dir.path() / "plain", "", kRefuse, 5},
                                         {dir.path() / "plain", "File too large", kRefuse, 4},
                                         {"/proc/self/maps", "File too large", kFollow, 10}}) {
    auto bytes = read_file_bytes(c.path, c.link, c.bound);
    if (c.error.empty()) {
      ASSERT_TRUE(bytes.ok()) << c.path;
      EXPECT_EQ(*bytes, "bytes");
    } else {
      ASSERT_FALSE(bytes.ok()) << c.path;
      EXPECT_EQ(os_error_text(bytes.error()), c.error) << c.path;
    }
  }
  auto fd = open_regular_file(dir.path() / "plain", FinalLink::Refuse);
  ASSERT_TRUE(fd.ok());
  // Opening must not wait on a FIFO, yet the descriptor handed out has to be an ordinary blocking
  // one.
  EXPECT_EQ(::fcntl(fd->get(), F_GETFL) & O_NONBLOCK, 0);
}

TEST(file_io, AReplacementIsPublishedWholeOverWhateverStandsAtTheName) {
  tessaline::testing::TempDir dir;
  write_text(dir.path() / "outside", "untouched");
  const fs::path target = dir.path() / "w.bin";
  // The first round has a link at the name and the second a FIFO. Writing through the link would
  // change "outside", and opening the FIFO for writing would wait for a reader.
  for (bool fifo : {false, true}) {
    // Removes the name itself and not what a link leads to. In the first round nothing is there,
    // which is no error.
    fs::remove(target);
    if (fifo) {
      ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    } else {
      fs::create_symlink(dir.path() / "outside", target);
    }
    auto first = FileReplacement::create(target);
    ASSERT_TRUE(first.ok());
    ASSERT_EQ(::write(first->fd().get(), "one", 3), 3);
    // Publishing puts the file at the target name but leaves the descriptor open, which the late
    // write below relies on.
    ASSERT_TRUE(first->publish().ok());
    // A second writer of the same name publishes a file of its own; the
    // first one's later writes never reach it.
    auto second = FileReplacement::create(target);
    ASSERT_TRUE(second.ok());
    ASSERT_EQ(::write(second->fd().get(), "two", 3), 3);
    ASSERT_TRUE(second->publish().ok());
    // The first file has lost its name to the second, so these bytes go to a file that no path
    // reaches and the target still reads "two".
    ASSERT_EQ(::write(first->fd().get(), "-late", 5), 5);
    ASSERT_TRUE(first->close().ok());
    ASSERT_TRUE(second->close().ok());
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(read_text(target), "two");
    EXPECT_EQ(read_text(dir.path() / "outside"), "untouched");
  }
  {
    // Ends without publish(), so its destructor has to remove the temporary file and leave the
    // target alone.
    auto dropped = FileReplacement::create(target);
    ASSERT_TRUE(dropped.ok());
    ASSERT_EQ(::write(dropped->fd().get(), "never", 5), 5);
  }
  EXPECT_EQ(read_text(target), "two");
  // An exact listing, so a temporary file left by any of the writers above would show.
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"outside", "w.bin"}));
}

TEST(file_io, OnlyAnOldFileThatNobodyHoldsIsAbandoned) {
  tessaline::testing::TempDir dir;
  for (const char* name : {"old", "held", "new"}) write_text(dir.path() / name, name);
  // Leads to a file that is old enough to go, so judging the link by its target would remove
  // something here.
  fs::create_symlink(dir.path() / "old", dir.path() / "link");
  // The margin of five seconds puts both files clearly past the limit; "new" keeps the current
  // time.
  for (const char* name : {"old", "held"}) age(dir.path() / name, kStaleTemporaryAge + std::chrono::seconds(5));
  const int held = ::open((dir.path() / "held").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // An flock belongs to the open file and not to the process, so the check made through another
  // descriptor in this same process meets the lock as a stranger's would.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // Each of the three is kept for its own reason: one is a link, one is locked and one is too
  // young.
  for (const char* name : {"link", "held", "new"}) remove_if_abandoned(dir.path() / name);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"held", "link", "new", "old"}));
  remove_if_abandoned(dir.path() / "old");
  // The link dangles now but is still listed, because the listing shows names without following
  // them.
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"held", "link", "new"}));
  ::close(held);
  // Closing the descriptor released the lock. The file is as old as before, so the lock alone had
  // kept it.
  remove_if_abandoned(dir.path() / "held");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"link", "new"}));
}

TEST(file_io, AtomicWritesNeverFollowALinkAtAnyTemporaryName) {
  tessaline::testing::TempDir dir;
  const fs::path outside = dir.path() / "outside";
  fs::create_directory(outside);
  write_text(outside / "victim", "untouched");
  const fs::path folder = dir.path() / "data";
  fs::create_directory(folder);
  const fs::path target = folder / "r.json";
  // The fixed name of earlier versions, and a dangling link to a new file.
  fs::create_symlink(outside / "victim", folder / "r.json.tmp");
  // Opening this name with plain creation would follow the link and make "created" in the other
  // folder.
  fs::create_symlink(outside / "created", folder / "r.json.0123456789abcdef.tmp");

  ASSERT_TRUE(write_file_atomically(target, "new", kMessages).ok());
  EXPECT_EQ(read_text(target), "new");
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(read_text(outside / "victim"), "untouched");
  EXPECT_FALSE(fs::exists(outside / "created"));
  EXPECT_EQ(names_in(outside), std::vector<std::string>{"victim"});
  // The planted links are gone: removed, not followed.
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"r.json"});
}

TEST(file_io, LeftoversOfCrashedWritersGoWithTheNextSaveAndLiveOnesStay) {
  tessaline::testing::TempDir dir;
  const fs::path target = dir.path() / "r.json";
  // Writes a leftover of the given age and returns its path. The age is set last, since writing
  // would reset it.
  auto plant = [&](const std::string& name, std::chrono::seconds old) {
    write_text(dir.path() / name, "leftover");
    age(dir.path() / name, old);
    return dir.path() / name;
  };
  plant("r.json.00000000000000aa.tmp", std::chrono::seconds(600));  // crashed long ago: goes
  plant("r.json.00000000000000bb.tmp", std::chrono::seconds(0));    // may be a live writer's: stays
  // Old enough to be removed, so it is the lock taken below that keeps it through the first save.
  const fs::path held = plant("r.json.00000000000000cc.tmp", std::chrono::seconds(600));
  plant("other.json.00000000000000dd.tmp", std::chrono::seconds(600));  // another target's
  plant("r.json.backup.tmp", std::chrono::seconds(600));                // not our naming
  // A slow writer in another process still holds its lock.
  int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);

  ASSERT_TRUE(write_file_atomically(target, "v", kMessages).ok());
  // One leftover is gone. The young one, the locked one, the other target's and the one whose
  // middle part is not a 16-digit hexadecimal number all remain.
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{"other.json.00000000000000dd.tmp", "r.json", "r.json.00000000000000bb.tmp",
                                      "r.json.00000000000000cc.tmp", "r.json.backup.tmp"}));
  ::close(fd);
  // With the lock released, the next save clears the file that the first one had to leave.
  ASSERT_TRUE(write_file_atomically(target, "w", kMessages).ok());
  EXPECT_FALSE(fs::exists(held));
}

TEST(file_io, AFailedReplacementLeavesNoTemporaryFile) {
  tessaline::testing::TempDir dir;
  const fs::path target = dir.path() / "r.json";
  // A directory with something in it cannot be replaced by a file, so the temporary file is
  // written and the replacing step then fails.
  fs::create_directories(target / "inside");
  auto result = write_file_atomically(target, "v", kMessages);
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().starts_with("replace: ")) << result.error();
  // The temporary file is removed on the failure path too, and the directory at the target stays.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"r.json"});

  // No folder to write in: the temporary step fails and names the cause.
  auto missing = write_file_atomically(dir.path() / "gone" / "r.json", "v", kMessages);
  ASSERT_FALSE(missing.ok());
  // The whole text is the step's prefix followed by the system's reason.
  EXPECT_EQ(missing.error(), "temp: No such file or directory");
}

TEST(file_io, DurableWritesRefuseALinkAtThePath) {
  tessaline::testing::TempDir dir;
  write_text(dir.path() / "victim", "untouched");
  fs::create_symlink(dir.path() / "victim", dir.path() / "backup.json");
  auto written = write_file_durably(dir.path() / "backup.json", "x");
  ASSERT_FALSE(written.ok());
  // This writer returns the system error itself and not a prefixed text, so it is turned into
  // words before the comparison.
  EXPECT_EQ(os_error_text(written.error()), "Too many levels of symbolic links");
  EXPECT_EQ(read_text(dir.path() / "victim"), "untouched");
}

TEST(file_io, FileLocksExcludeOtherProcessesAndRefuseALink) {
  tessaline::testing::TempDir dir;
  const fs::path data = dir.path() / "map.json";
  // The lock is a file of its own beside the data, named by appending to the full file name.
  EXPECT_EQ(lock_file_for(data), dir.path() / "map.json.lock");
  // Lets the child report that it holds the lock; without it the parent could take the lock first
  // and find no mark.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  // The child ends with _exit, so it does not go on into the test runner or run the parent's
  // destructors.
  if (child == 0) {
    // Holds the lock for a moment, then leaves a mark.
    auto lock = FileLock::acquire(lock_file_for(data));
    char byte = lock.ok() ? 'y' : 'n';
    (void)!::write(ready[1], &byte, 1);
    ::usleep(300000);
    // The temporary stream is closed within this statement, so the mark is written before the
    // process ends and the lock with it.
    std::ofstream(data) << "child";
    ::_exit(0);
  }
  char byte = 0;
  // Waits until the child has tried the lock; 'y' says that it got it.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  {
    // Blocks while the child sleeps and returns once the lock is free.
    auto lock = FileLock::acquire(lock_file_for(data));
    ASSERT_TRUE(lock.ok());
    // Only once the child let go: its mark is there.
    EXPECT_EQ(read_text(data), "child");
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(ready[0]);
  ::close(ready[1]);

  // The link's target does not exist, so following it while creating the lock file would make a
  // file at the other name.
  fs::create_symlink(dir.path() / "elsewhere.lock", dir.path() / "linked.lock");
  auto linked = FileLock::acquire(dir.path() / "linked.lock");
  ASSERT_FALSE(linked.ok());
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere.lock"));
}
