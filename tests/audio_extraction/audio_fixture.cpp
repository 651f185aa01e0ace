#include "audio_extraction/audio_fixture.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tessaline::testing {
namespace {

// Takes the first executable match in PATH order, as a shell would, and falls back to /usr/bin
// when none is found.
std::string which(const std::string &program) {
  std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin");
  std::string dir;
  while (std::getline(path, dir, ':')) {
    std::filesystem::path candidate = std::filesystem::path(dir) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "/usr/bin/" + program;
}

// Writes the lowest bytes first, as WAV fields need: 16000 in 4 bytes is 80 3E 00 00.
void put_le(std::ofstream &out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

AudioFixture::AudioFixture() {
  setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
  old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Found before any stand-in goes first on PATH, so a stand-in never runs itself.
  real_ffmpeg_ = which("ffmpeg");
  real_ffprobe_ = which("ffprobe");
  // Whether TMPDIR was set is kept apart from its value, so the destructor can unset it again
  // instead of leaving it empty.
  if (const char *tmp = std::getenv("TMPDIR")) {
    had_tmpdir_ = true;
    old_tmpdir_ = tmp;
  }
  setenv("TMPDIR", tmp_.path().c_str(), 1);
}

AudioFixture::~AudioFixture() {
  setenv("PATH", old_path_.c_str(), 1);
  if (had_tmpdir_) {
    setenv("TMPDIR", old_tmpdir_.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

std::filesystem::path AudioFixture::audio_dir() const {
  return data_.path() / "com.tessaline.desktop/users/u1/artifacts/p1/audio";
}

// The script is closed at the end of its statement, before it is made executable and can be run.
void AudioFixture::write_program(const std::string &name, const std::string &body) {
  const std::filesystem::path program = tools_.path() / name;
  std::ofstream(program) << "#!/bin/sh\n" << body;
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // Built from the saved PATH, so repeated calls do not stack the tools folder.
  setenv("PATH", (tools_.path().string() + ":" + old_path_).c_str(), 1);
}

// The run is recorded before the delay, so a call still sleeping is already counted. Calling this
// again rewrites the script but keeps the earlier count.
void AudioFixture::count_ffmpeg_runs(double delay_s) {
  std::ostringstream body;
  // The fixture's own media runs start with "-v error"; the product's with "-y".
  body << "[ \"$1\" = -y ] && echo run >> '" << (tools_.path() / "ffmpeg.runs").string() << "'\n";
  if (delay_s > 0) body << "sleep " << delay_s << "\n";
  // exec replaces the shell, so the caller sees the real program's exit status, and the quoted
  // "$@" keeps arguments with spaces whole.
  body << "exec '" << real_ffmpeg_ << "' \"$@\"\n";
  write_program("ffmpeg", body.str());
}

// One line stands for one run; a file not yet written gives zero.
int AudioFixture::ffmpeg_runs() const {
  std::ifstream in(tools_.path() / "ffmpeg.runs");
  int runs = 0;
  for (std::string line; std::getline(in, line);) ++runs;
  return runs;
}

// A value left out falls through to the real ffprobe, so a test can fake the codec and keep the
// true duration, or the reverse.
void AudioFixture::fake_ffprobe(std::optional<std::string> codec, std::optional<std::string> duration) {
  // The entries argument is the sixth: -v error -select_streams a:0
  // -show_entries <entries>.
  std::ostringstream body;
  if (codec)
    body << "[ \"$6\" = stream=codec_name ] && { echo "
            "'{\"streams\":[{\"codec_name\":\""
         << *codec << "\"}]}'; exit 0; }\n";
  if (duration) {
    body << "[ \"$6\" = stream=duration:format=duration ] && { echo "
            "'{\"streams\":[{\"duration\":\""
         << *duration << "\"}]}'; exit 0; }\n";
  }
  body << "exec '" << real_ffprobe_ << "' \"$@\"\n";
  write_program("ffprobe", body.str());
}

void write_pcm_wav(const std::filesystem::path &path, std::uint64_t ms) {
  // 16 samples per millisecond at 2 bytes each make 32 bytes, so 1000 ms gives 32000. The header's
  // size fields have 32 bits, which limits ms.
  const auto data = static_cast<std::uint32_t>(ms * 32);
  std::ofstream out(path, std::ios::binary);
  out << "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data chunk's header make 36.
  put_le(out, 36 + data, 4);
  out << "WAVEfmt ";
  put_le(out, 16, 4);
  put_le(out, 1, 2);      // PCM
  put_le(out, 1, 2);      // mono
  put_le(out, 16000, 4);  // rate
  put_le(out, 32000, 4);  // bytes per second
  put_le(out, 2, 2);      // block
  put_le(out, 16, 2);     // bits
  out << "data";
  put_le(out, data, 4);
  out << std::string(data, '\0');
}

// A failed ASSERT returns from this helper only; the test is marked failed but goes on after the
// call.
void set_mtime_from(const std::filesystem::path &file, const std::filesystem::path &reference, long delta_ns) {
  struct stat st {};
  ASSERT_EQ(::stat(reference.c_str(), &st), 0);
  timespec t = st.st_mtim;
  // Working in whole nanoseconds lets the shift cross a second: 5 s with -1 ns becomes 4 s and
  // 999999999 ns.
  long long total = static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec + delta_ns;
  // The first entry is the access time, set to the unshifted reference; the second is the write
  // time that the tests rely on.
  timespec times[2] = {t, {static_cast<time_t>(total / 1000000000LL), static_cast<long>(total % 1000000000LL)}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

}  // namespace tessaline::testing
