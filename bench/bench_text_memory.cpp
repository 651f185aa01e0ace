// Peak memory of the two text commands, align_text_to_count and
// segment_translation_text, through the dispatcher (argument text in, reply
// text out), per byte of input text, at 1, 4 and 16 MB (or the sizes given
// as arguments). Each measurement runs in a child process of its own, so
// that one peak cannot hide another. Goal: at most 20 bytes per input byte.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "lib/dispatcher.hpp"

using namespace tessaline;

namespace {

constexpr double kGoalBytesPerByte = 20.0;

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// English prose with its punctuation, `bytes` long.
std::string prose(std::size_t bytes) {
  static const char* kWords[] = {"Subtitles", "are",    "made",    "from",   "a",     "recording,", "and",
                                 "the",       "timing", "matters", "as",     "much",  "as",         "the",
                                 "words.",    "Why",    "do",      "people", "never", "notice",     "them?"};
  std::string text;
  text.reserve(bytes + 16);
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    text += kWords[i % std::size(kWords)];
    text += ' ';
  }
  text.resize(bytes);
  return text;
}

// Runs one command in this process; the growth of the peak in KiB.
long measure(const std::string& command, std::size_t bytes) {
  AppHandle app(nullptr);
  Dispatcher dispatcher(app);
  Json args = {{command == "align_text_to_count" ? "text" : "translatedText", prose(bytes)}};
  if (command == "align_text_to_count") args["targetCount"] = 500;
  std::string text = args.dump();
  args = Json();
  const long before = peak_kib();
  std::promise<Reply> done;
  dispatcher.invoke({command, std::move(text), Responder([&](Reply r) { done.set_value(std::move(r)); })});
  Reply reply = done.get_future().get();
  if (reply.is_error()) {
    std::fprintf(stderr, "%s: %s\n", command.c_str(), reply.error_text().c_str());
    return -1;
  }
  return peak_kib() - before;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes_mb;
  for (int i = 1; i < argc; ++i) sizes_mb.push_back(std::strtoul(argv[i], nullptr, 10));
  if (sizes_mb.empty()) sizes_mb = {1, 4, 16};
  for (const char* command : {"align_text_to_count", "segment_translation_text"}) {
    for (std::size_t mb : sizes_mb) {
      const std::size_t bytes = mb << 20;
      int pipe_fds[2];
      if (pipe(pipe_fds) != 0) return 1;
      const pid_t child = fork();
      if (child == 0) {
        close(pipe_fds[0]);
        const long growth = measure(command, bytes);
        if (write(pipe_fds[1], &growth, sizeof growth) != sizeof growth) _exit(1);
        _exit(0);
      }
      close(pipe_fds[1]);
      long growth = -1;
      const bool read_ok = read(pipe_fds[0], &growth, sizeof growth) == sizeof growth;
      close(pipe_fds[0]);
      int status = 0;
      waitpid(child, &status, 0);
      if (!read_ok || growth < 0) {
        std::printf("%-26s %3zu MB: failed\n", command, mb);
        continue;
      }
      const double per_byte = static_cast<double>(growth) * 1024.0 / static_cast<double>(bytes);
      std::printf("%-26s %3zu MB: peak grows by %8.1f MB, %6.1f bytes per input byte (goal %.0f)\n", command, mb,
                  static_cast<double>(growth) / 1024.0, per_byte, kGoalBytesPerByte);
      std::fflush(stdout);
    }
  }
  return 0;
}
