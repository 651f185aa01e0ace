/*
 * Finds the ffmpeg and ffprobe programs and runs one of them to its end. A lookup tries the
 * executable's folder and falls back to a bare name, which the spawn resolves through PATH. A run
 * connects two pipes to the child, closes its own write ends, reads both streams to their end and
 * only then waits for the exit status, an order that keeps either side from waiting on the other
 * forever.
 */
#include "media/sidecar.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/file_io.hpp"
#include "lib/unique_fd.hpp"
#include "lib/utf8_text.hpp"

extern char** environ;

namespace tessaline::media {
namespace {

#if defined(__x86_64__)
constexpr const char* kTargetTriple = "x86_64-unknown-linux-gnu";
#elif defined(__aarch64__)
constexpr const char* kTargetTriple = "aarch64-unknown-linux-gnu";
#else
constexpr const char* kTargetTriple = "unknown-unknown-linux-gnu";
#endif

// An entry exists when its attributes can be read, following links; a folder counts.
bool entry_exists(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string path_text(const std::filesystem::path& path) { return to_utf8_lossy(path.native()); }

std::optional<std::filesystem::path> executable_dir() {
  // The error_code form reports a failed read through ec instead of throwing; the lookups then use
  // the bare names.
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

// Reads both pipes until each reaches its end, so neither can fill and stall the child.
bool drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  char buffer[65536];
  while (open_count > 0) {
    int rc = ::poll(fds, 2, -1);
    if (rc < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN: a child closing its end may raise only
      // POLLHUP, and the read then returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // poll skips negative descriptors, so the slot is switched off while the other keeps its
        // index and its matching string.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  return true;
}

// Ties the spawn actions to a scope, so the early returns in run_sidecar release them as well.
class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

// The plain name wins over the one with the target triple when both exist.
std::string locate_ffmpeg_sidecar_in(const std::optional<std::filesystem::path>& exe_dir) {
  if (!exe_dir) return "ffmpeg";
  std::filesystem::path plain = *exe_dir / "ffmpeg";
  if (entry_exists(plain)) return path_text(plain);
  std::filesystem::path suffixed = *exe_dir / (std::string("ffmpeg-") + kTargetTriple);
  if (entry_exists(suffixed)) return path_text(suffixed);
  return "ffmpeg";
}

std::string locate_ffprobe_sidecar_in(const std::optional<std::filesystem::path>& exe_dir) {
  // ffprobe is looked for only in the folder, and under the naming, that the ffmpeg lookup chose.
  std::filesystem::path ffmpeg(locate_ffmpeg_sidecar_in(exe_dir));
  std::string name = ffmpeg.has_filename() ? path_text(ffmpeg.filename()) : "ffmpeg";
  // Keeps any suffix: "ffmpeg-x86_64-unknown-linux-gnu" becomes
  // "ffprobe-x86_64-unknown-linux-gnu".
  if (auto at = name.find("ffmpeg"); at != std::string::npos) name.replace(at, 6, "ffprobe");
  // A bare "ffmpeg" has no parent folder, so ffprobe is then left to PATH even if one lies beside
  // the executable.
  if (ffmpeg.has_parent_path()) {
    std::filesystem::path candidate = ffmpeg.parent_path() / name;
    if (entry_exists(candidate)) return path_text(candidate);
  }
  return "ffprobe";
}

std::string locate_ffmpeg_sidecar() { return locate_ffmpeg_sidecar_in(executable_dir()); }
std::string locate_ffprobe_sidecar() { return locate_ffprobe_sidecar_in(executable_dir()); }

std::string locate_sidecar(std::string_view name) {
  // Any name other than "ffprobe" gets the ffmpeg lookup.
  return name == "ffprobe" ? locate_ffprobe_sidecar() : locate_ffmpeg_sidecar();
}

Result<std::string> run_sidecar(const std::string& program, std::string_view display_name,
                                const std::vector<std::string>& args,
                                const std::optional<std::string>& exit_failure_text) {
  const std::string not_found = std::string(display_name) + " not found: ";
  int out_pipe[2];
  int err_pipe[2];
  // Close-on-exec keeps the original pipe ends out of the child; the copies made by dup2 do not
  // carry the flag, so its standard output and error stay open.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return fail(not_found + os_error_text(errno));
  UniqueFd out_read(out_pipe[0]);
  UniqueFd out_write(out_pipe[1]);
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return fail(not_found + os_error_text(errno));
  UniqueFd err_read(err_pipe[0]);
  UniqueFd err_write(err_pipe[1]);

  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), out_write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(actions.get(), err_write.get(), STDERR_FILENO);

  std::vector<char*> argv;
  // Room for the program name and the closing null. The pointers refer to the caller's strings,
  // which outlive the spawn.
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawnp searches PATH for a bare name and takes a name with a '/' as it stands.
  int rc = ::posix_spawnp(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ);
  // posix_spawnp returns the error number itself, so errno is not used here.
  if (rc != 0) return fail(not_found + os_error_text(rc));
  // While the parent held a write end, the pipes would never reach their end and drain would wait
  // forever.
  out_write.close();
  err_write.close();

  std::string out;
  std::string err;
  bool drained = drain(out_read.get(), err_read.get(), out, err);
  if (!drained) {
    // Closing our ends lets a child that is still writing finish instead of blocking.
    out_read.close();
    err_read.close();
  }
  int status = 0;
  // Also reaps the child, which would otherwise remain as a zombie.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(not_found + os_error_text(errno));
  }
  // A child ended by a signal has no exit status and counts as failed.
  bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!succeeded || !drained) {
    std::string prefix = exit_failure_text ? *exit_failure_text : std::string(display_name) + " exited with error: ";
    return fail(prefix + to_utf8_lossy(err));
  }
  return out;
}

}  // namespace tessaline::media
