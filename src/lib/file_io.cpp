/*
 * Reads whole regular files through a checked descriptor and replaces files by way of a temporary
 * beside the target. Both atomic paths run the same sequence: create_temporary makes the file,
 * bytes go in through its descriptor, rename puts it at the target, the folder is synced and
 * leftovers are swept. The sweep recognises files by name pattern and lock, so random_hex16,
 * create_temporary and temporary_of must change together.
 */
#include "lib/file_io.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

namespace tessaline {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// write may accept only a part: of 10 bytes with 4 taken, the next call sends 6 from offset 4.
// Empty input makes no call and succeeds.
Result<void, std::error_code> write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Unexpected<std::error_code>{last_error()};
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result<void, std::error_code> sync_folder(const std::filesystem::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return Unexpected<std::error_code>{last_error()};
  // EINVAL is let pass because some file systems cannot sync a folder; other failures count.
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return Unexpected<std::error_code>{last_error()};
  return {};
}

// rename errors that blame what stands at the target, as EISDIR does for a folder; they select the
// replace message instead of finalize.
bool target_in_the_way(int errno_value) {
  return errno_value == EISDIR || errno_value == ENOTEMPTY || errno_value == EEXIST || errno_value == EBUSY;
}

class FileErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "tessaline.file"; }
  std::string message(int) const override { return "not a regular file"; }
};

std::string random_hex16() {
  unsigned long long value = 0;
  if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    // No entropy yet: time and address still make clashes unlikely, and
    // O_EXCL turns a clash into another try, never a shared file.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    value = (static_cast<unsigned long long>(now.tv_sec) << 32) ^ static_cast<unsigned long long>(now.tv_nsec) ^
            reinterpret_cast<std::uintptr_t>(&value) ^ static_cast<unsigned long long>(::getpid());
  }
  // Sixteen digits and the terminator. Zero padding keeps the length fixed, as temporary_of
  // demands: 255 becomes 00000000000000ff.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", value);
  return text;
}

// Dropping it leaves the file on disk, so whoever takes it over must rename or unlink the path.
struct Temporary {
  std::filesystem::path path;
  UniqueFd fd;
};

// A new file of this writer's own beside the target, locked while it is
// written so that no other writer takes it for a leftover.
Result<Temporary, std::error_code> create_temporary(const std::filesystem::path& target) {
  for (int attempt = 0;; ++attempt) {
    // In steps: GCC 12 misreports "literal" + std::string as an overlap.
    std::string suffix = random_hex16();
    suffix.insert(0, 1, '.');
    suffix += ".tmp";
    std::filesystem::path path = target;
    // Extends the file name, adding no path component: the later rename must stay within one file
    // system.
    path += suffix;
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.valid()) {
      while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
      }
      return Temporary{std::move(path), std::move(fd)};
    }
    // Only a name clash earns a new name; attempts 0 to 8 make nine tries, after which EEXIST
    // itself is returned.
    if (errno != EEXIST || attempt == 8) return Unexpected<std::error_code>{last_error()};
  }
}

// "<target name>.<16 lower-case hex digits>.tmp", or the bare "<target name>.tmp".
bool temporary_of(std::string_view name, std::string_view target_name, bool& fixed_name) {
  if (!name.starts_with(target_name) || !name.ends_with(".tmp")) return false;
  std::string_view middle = name.substr(target_name.size(), name.size() - target_name.size() - 4);
  fixed_name = middle.empty();
  if (fixed_name) return true;
  // A dot and 16 digits. For target x.json, x.json.bak.tmp has the middle ".bak", of length 4, and
  // is left alone.
  if (middle.size() != 17 || middle[0] != '.') return false;
  for (char c : middle.substr(1)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Compares whole seconds, strictly: with an age of 60, a difference of 60 is not old and 61 is. A
// write time in the future gives a negative difference.
bool older_than(const struct stat& st, std::chrono::seconds age) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - st.st_mtim.tv_sec > age.count();
}

// True when no live writer holds the file: its lock can be taken at once.
bool abandoned(int folder_fd, const char* name) {
  // flock belongs to the open file description, so this fresh open conflicts even with a lock held
  // by the same process. A file that cannot be opened counts as in use.
  UniqueFd fd(::openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return false;
  return ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

}  // namespace

std::error_code not_a_regular_file() {
  // error_code refers to its category and compares it by address, so there must be one lasting
  // object. The value is nonzero so that the code tests as an error.
  static const FileErrorCategory category;
  return {1, category};
}

std::string os_error_text(const std::error_code& ec) { return ec.message(); }
std::string os_error_text(int errno_value) { return std::generic_category().message(errno_value); }

Result<FileState, std::error_code> query_file(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return FileState::Present;
  // ENOTDIR means a parent in the path is not a folder, so nothing can exist there. A dangling
  // link is also Missing, since stat follows it.
  if (errno == ENOENT || errno == ENOTDIR) return FileState::Missing;
  return Unexpected<std::error_code>{last_error()};
}

Result<void, std::error_code> remove_file_if_present(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Unexpected<std::error_code>{last_error()};
  return {};
}

Result<UniqueFd, std::error_code> open_regular_file(const std::filesystem::path& path, FinalLink link) {
  const int no_follow = link == FinalLink::Refuse ? O_NOFOLLOW : 0;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | no_follow));
  if (!fd.valid()) return Unexpected<std::error_code>{last_error()};
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Unexpected<std::error_code>{last_error()};
  if (S_ISDIR(st.st_mode)) return Unexpected<std::error_code>{std::error_code(EISDIR, std::generic_category())};
  if (!S_ISREG(st.st_mode)) return Unexpected<std::error_code>{not_a_regular_file()};
  // Only the open had to be non-blocking; reads of a regular file never wait anyway.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) (void)::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

Result<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path, FinalLink link,
                                                     std::uint64_t max_bytes) {
  auto opened = open_regular_file(path, link);
  if (!opened) return Unexpected<std::error_code>{opened.error()};
  const UniqueFd fd = std::move(opened).value();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Unexpected<std::error_code>{last_error()};
  const std::error_code too_large(EFBIG, std::generic_category());
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return Unexpected<std::error_code>{too_large};
  std::string text;
  if (st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    // One byte past the bound tells a file that grew from one that fits.
    const std::uint64_t room = max_bytes - std::min<std::uint64_t>(max_bytes, text.size());
    // With max_bytes 10 and 10 bytes held, room is 0 and want is 1: reading 0 bytes means the file
    // fits, reading 1 gives EFBIG. The addition cannot overflow, as room is below 65536 there.
    const std::size_t want = room >= sizeof buffer ? sizeof buffer : static_cast<std::size_t>(room) + 1;
    ssize_t n = ::read(fd.get(), buffer, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Unexpected<std::error_code>{last_error()};
    }
    if (n == 0) break;
    if (static_cast<std::uint64_t>(n) > room) return Unexpected<std::error_code>{too_large};
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// Writes in place: O_TRUNC drops the old content first, so a failure midway leaves a partial file.
// Use write_file_atomically where the old content must survive.
Result<void, std::error_code> write_file_durably(const std::filesystem::path& path, std::string_view bytes) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.valid()) return Unexpected<std::error_code>{last_error()};
  auto written = write_all(fd.get(), bytes);
  if (!written) return written;
  if (::fsync(fd.get()) != 0) return Unexpected<std::error_code>{last_error()};
  if (fd.close() != 0) return Unexpected<std::error_code>{last_error()};
  return {};
}

Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const AtomicWriteMessages& messages) {
  auto created = create_temporary(target);
  if (!created) return fail(messages.write_temporary + os_error_text(created.error()));
  Temporary temporary = std::move(created).value();
  auto discard = [&] { ::unlink(temporary.path.c_str()); };

  auto written = write_all(temporary.fd.get(), bytes);
  // The flush must come before the rename, or a crash could leave the target naming a file whose
  // bytes never reached the disk.
  if (written && ::fsync(temporary.fd.get()) != 0) written = Unexpected<std::error_code>{last_error()};
  if (!written) {
    discard();
    return fail(messages.write_temporary + os_error_text(written.error()));
  }
  if (::rename(temporary.path.c_str(), target.c_str()) != 0) {
    // Saved first because the unlink in discard may overwrite errno.
    int error = errno;
    discard();
    return fail((target_in_the_way(error) ? messages.replace : messages.finalize) + os_error_text(error));
  }
  // The lock goes with the descriptor, once the name is no longer a temporary's.
  if (temporary.fd.close() != 0) return fail(messages.finalize + os_error_text(last_error()));
  // A bare name such as x.json has an empty parent path, which open would refuse; it means the
  // current folder.
  auto synced = sync_folder(target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path());
  // The rename has already happened, so this error is reported with the new content standing at
  // the target.
  if (!synced) return fail(messages.finalize + os_error_text(synced.error()));
  remove_stale_temporaries(target);
  return {};
}

Result<FileReplacement, std::error_code> FileReplacement::create(const std::filesystem::path& target) {
  auto created = create_temporary(target);
  if (!created) return Unexpected<std::error_code>{created.error()};
  return FileReplacement(target, std::move(created->path), std::move(created->fd));
}

// The body runs before fd_ is destroyed, so the temporary name is gone before its lock is
// released.
FileReplacement::~FileReplacement() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

Result<void, std::error_code> FileReplacement::publish() {
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return Unexpected<std::error_code>{last_error()};
  // Cleared at once so that the destructor does not unlink a name this file no longer has, even
  // when the sync fails. After a failed rename the path is kept and the destructor removes the
  // file.
  temporary_.clear();
  auto synced = sync_folder(target_.parent_path().empty() ? std::filesystem::path(".") : target_.parent_path());
  if (!synced) return synced;
  remove_stale_temporaries(target_);
  return {};
}

Result<void, std::error_code> FileReplacement::close() {
  if (fd_.valid() && fd_.close() != 0) return Unexpected<std::error_code>{last_error()};
  return {};
}

void remove_stale_temporaries(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  const std::string target_name = target.filename().string();
  UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder_fd.valid()) return;
  // closedir also closes the descriptor given to fdopendir, so the listing gets a duplicate and
  // folder_fd stays usable in the loop.
  int listing_fd = ::dup(folder_fd.get());
  if (listing_fd < 0) return;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(listing_fd), ::closedir);
  if (!listing) {
    ::close(listing_fd);
    return;
  }
  while (const dirent* entry = ::readdir(listing.get())) {
    bool fixed_name = false;
    if (!temporary_of(entry->d_name, target_name, fixed_name)) continue;
    struct stat st {};
    // Examines a link itself, not its target; an entry that has vanished meanwhile is skipped.
    if (::fstatat(folder_fd.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // A planted link or the fixed name of earlier versions goes at once; a
    // file of our own naming only when it is old and nobody holds it.
    bool stale = fixed_name || !S_ISREG(st.st_mode) ||
                 (older_than(st, kStaleTemporaryAge) && abandoned(folder_fd.get(), entry->d_name));
    if (stale) ::unlinkat(folder_fd.get(), entry->d_name, 0);
  }
}

void remove_if_abandoned(const std::filesystem::path& path, std::chrono::seconds age) {
  struct stat st {};
  // lstat reports a link as a link, so it fails the regular-file test and stays.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !older_than(st, age)) return;
  if (abandoned(AT_FDCWD, path.c_str())) ::unlink(path.c_str());
}

}  // namespace tessaline
