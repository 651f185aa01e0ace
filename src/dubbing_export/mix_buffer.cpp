/*
 * Sums audio into a temporary file that is mapped into memory and grows on demand. Creating a
 * buffer first sweeps out files left by dead exports, then makes and locks a new one; the lock
 * marks it as in use. Each add makes room before it writes, and finish trims the file to the
 * frames used so that another program can read it by path. The destructor unmaps and deletes the
 * file.
 */
#include "dubbing_export/mix_buffer.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "lib/file_io.hpp"

namespace tessaline::dubbing_export {
namespace {

// One frame is a left and a right float, 8 bytes. Positions and capacities count frames; only the
// system calls use bytes.
constexpr std::uint64_t kFrameBytes = 2 * sizeof(float);

// The sweep recognizes buffers by this prefix and suffix, so create must build its names from the
// same pair.
constexpr std::string_view kPrefix = "tessaline-dub-mix-";
constexpr std::string_view kSuffix = ".f32";

// The buffers of exports that were killed: nothing else would ever remove them.
void remove_abandoned_buffers(const std::filesystem::path& folder) {
  // The sweep is best effort: an unreadable folder just ends the loop, and the export goes on.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(kPrefix) && name.ends_with(kSuffix)) remove_if_abandoned(it->path());
  }
}

}  // namespace

Result<std::unique_ptr<MixBuffer>> MixBuffer::create(const std::filesystem::path& folder) {
  remove_abandoned_buffers(folder);
  std::string pattern = (folder / (std::string(kPrefix) + "XXXXXX" + std::string(kSuffix))).string();
  // Replaces the X's in `pattern` with a unique name, which is then the buffer's path. The suffix
  // length tells it where the X's end.
  int fd = ::mkostemps(pattern.data(), static_cast<int>(kSuffix.size()), O_CLOEXEC);
  if (fd < 0) return fail("Failed to create dub mix buffer: " + os_error_text(errno));
  // Held for the buffer's life: a buffer nobody holds is a killed export's.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  return std::unique_ptr<MixBuffer>(new MixBuffer(pattern, fd));
}

// The name is removed while the descriptor, closed afterwards with the members, still holds the
// lock.
MixBuffer::~MixBuffer() {
  if (map_ != nullptr) ::munmap(map_, capacity_ * kFrameBytes);
  if (!path_.empty()) {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
}

Result<void> MixBuffer::reserve(std::uint64_t frames) {
  if (frames <= capacity_) return {};
  // Doubling keeps the number of remaps low. The first growth maps at least a minute: 2,646,000
  // frames, about 21 MB.
  const std::uint64_t grown = std::max<std::uint64_t>({frames, capacity_ * 2, 44100 * 60});
  // The space is taken before the pages are mapped: a full disk is an
  // error here rather than a SIGBUS at the first store into a hole.
  const int reserved = ::posix_fallocate(fd_.get(), static_cast<off_t>(capacity_ * kFrameBytes),
                                         static_cast<off_t>((grown - capacity_) * kFrameBytes));
  if (reserved != 0) return fail("Failed to grow dub mix buffer: " + os_error_text(reserved));
  // The mapping may move when it grows, so pointers and spans taken earlier are no longer valid.
  void* map = map_ == nullptr ? ::mmap(nullptr, grown * kFrameBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(), 0)
                              : ::mremap(map_, capacity_ * kFrameBytes, grown * kFrameBytes, MREMAP_MAYMOVE);
  if (map == MAP_FAILED) return fail("Failed to map dub mix buffer: " + os_error_text(errno));
  map_ = static_cast<float*>(map);
  capacity_ = grown;
  return {};
}

// Overlapping takes simply sum, with no clipping. This relies on newly reserved file space reading
// as zero bytes, which are 0.0f. A trailing sample without its partner is dropped.
Result<void> MixBuffer::add(std::uint64_t at, std::span<const float> frames) {
  const std::uint64_t count = frames.size() / 2;
  TL_CHECK(reserve(at + count));
  // Taken after reserve, which may have moved map_.
  float* out = map_ + at * 2;
  for (std::size_t i = 0; i < count * 2; ++i) out[i] += frames[i];
  frames_ = std::max(frames_, at + count);
  return {};
}

// Call it after the last add: the file then ends at frames_ while capacity_ still counts the
// longer mapping, and a store to a page past the end of the file raises SIGBUS. With nothing added
// the file becomes empty.
Result<void> MixBuffer::finish() {
  if (map_ != nullptr && ::msync(map_, frames_ * kFrameBytes, MS_SYNC) != 0)
    return fail("Failed to write dub mix buffer: " + os_error_text(errno));
  if (::ftruncate(fd_.get(), static_cast<off_t>(frames_ * kFrameBytes)) != 0)
    return fail("Failed to write dub mix buffer: " + os_error_text(errno));
  return {};
}

// The span holds until the next add or the buffer's end.
std::span<const float> MixBuffer::samples() const {
  if (map_ == nullptr) return {};
  return {map_, static_cast<std::size_t>(frames_ * 2)};
}

}  // namespace tessaline::dubbing_export
