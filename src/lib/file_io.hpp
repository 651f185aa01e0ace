#pragma once
// Whole-file reads and crash-safe whole-file replacement.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "lib/result.hpp"
#include "lib/unique_fd.hpp"

namespace tessaline {

// The operating system's text for an error code.
std::string os_error_text(const std::error_code& ec);
std::string os_error_text(int errno_value);

enum class FileState { Missing, Present };

// Queries `path` (following links). Only a file that does not exist is
// Missing; any other failure to query it is an error.
Result<FileState, std::error_code> query_file(const std::filesystem::path& path);

// Removes a file (never a folder). A missing file is success.
Result<void, std::error_code> remove_file_if_present(const std::filesystem::path& path);

// The error of a read that meets something other than a regular file (a
// FIFO, a device, a socket): "not a regular file". A folder is EISDIR.
std::error_code not_a_regular_file();

// What a read does with a symbolic link at the path's last component.
// Files the program made itself, and source paths already resolved to their
// canonical form, are opened with Refuse: a link planted there, or swapped in
// after the path was checked, is ELOOP, never followed.
enum class FinalLink { Follow, Refuse };

// Opens the file for reading without blocking (a FIFO without a writer
// cannot hold the caller), then checks the open descriptor, not the name:
// only a regular file is returned. A folder is EISDIR, anything else
// not_a_regular_file().
Result<UniqueFd, std::error_code> open_regular_file(const std::filesystem::path& path,
                                                    FinalLink link = FinalLink::Follow);

inline constexpr std::uint64_t kNoReadLimit = std::numeric_limits<std::uint64_t>::max();

// Reads the whole file, opened as open_regular_file does. A file longer
// than `max_bytes` is EFBIG once max_bytes + 1 bytes have been read, also
// when it grows while it is read.
Result<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path,
                                                     FinalLink link = FinalLink::Follow,
                                                     std::uint64_t max_bytes = kNoReadLimit);

// Writes `bytes` to `path`, creating or truncating it, and flushes it to
// disk. A symbolic link at `path` is refused, never written through.
Result<void, std::error_code> write_file_durably(const std::filesystem::path& path, std::string_view bytes);

// The messages of the three steps of an atomic replacement; each is
// followed by the operating system's text.
struct AtomicWriteMessages {
  const char* write_temporary;  // writing and flushing the temporary file
  const char* replace;          // the old target stands in the way (a folder, say)
  const char* finalize;         // the rename itself, or flushing the folder
};

// The messages of JSON files in the user's tree (records and layout.json).
inline constexpr AtomicWriteMessages kJsonWriteMessages{
    "Failed to write temporary file: ", "Failed to replace file: ", "Failed to finalize write: "};

// Replaces `target` with `bytes`: the bytes go to a temporary file of its
// own beside the target ("x.json.<16 hex>.tmp", created exclusively, never
// through a link, locked while it is written), are flushed to disk, the
// temporary file is renamed over the target (the old file stays in place
// until the rename swaps it) and the folder is flushed. At every moment
// either the old or the new content stands at `target`, whatever other
// writers of the same target do. Afterwards the temporary files a crashed
// writer left for this target are removed (see remove_stale_temporaries).
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const AtomicWriteMessages& messages);

// A file written through a descriptor that replaces `target` whole: it is
// created as write_file_atomically's temporary file is (beside the target,
// exclusively, never through a link, locked while it is written) and takes
// the target's name only when published. Dropped unpublished, it is removed.
class FileReplacement {
 public:
  static Result<FileReplacement, std::error_code> create(const std::filesystem::path& target);
  FileReplacement(FileReplacement&& other) noexcept
      : target_(std::move(other.target_)), temporary_(std::exchange(other.temporary_, {})), fd_(std::move(other.fd_)) {}
  FileReplacement& operator=(FileReplacement&&) = delete;
  ~FileReplacement();

  const UniqueFd& fd() const { return fd_; }
  // Renames the file over the target and flushes the folder. The descriptor
  // stays open: later writes go on into the published file, and readers see
  // them as they land (no flush to disk is made here; use fsync).
  Result<void, std::error_code> publish();
  // Closes the descriptor (releasing the lock) and reports a failed close.
  Result<void, std::error_code> close();

 private:
  FileReplacement(std::filesystem::path target, std::filesystem::path temporary, UniqueFd fd)
      : target_(std::move(target)), temporary_(std::move(temporary)), fd_(std::move(fd)) {}

  std::filesystem::path target_;
  std::filesystem::path temporary_;  // empty once published
  UniqueFd fd_;
};

// How old an unlocked temporary file must be before another writer takes it
// for a crashed writer's leftover.
inline constexpr std::chrono::seconds kStaleTemporaryAge{60};

// Removes the leftovers of writers of `target` that died: temporary files
// older than kStaleTemporaryAge whose writer no longer holds their lock, and
// the fixed "x.json.tmp" of earlier versions. A link there is removed, never
// followed. Failures are ignored: the next save tries again.
void remove_stale_temporaries(const std::filesystem::path& target);

// Removes one file that a dead writer left: a regular file (never a link's
// target) older than `age` whose lock (flock) no live writer holds. A
// writer keeps such a file locked for as long as it uses it.
void remove_if_abandoned(const std::filesystem::path& path, std::chrono::seconds age = kStaleTemporaryAge);

}  // namespace tessaline
