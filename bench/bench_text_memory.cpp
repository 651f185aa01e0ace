// Peak memory of the text commands through the dispatcher (argument text
// in, reply text out), per byte of input text: align_text_to_count and
// segment_translation_text on prose at 1, 4 and 16 MB (or the sizes given as
// arguments), then the worst inputs found for the engine: 4 MB of one-letter
// words for align_text_to_count, and one token of 20 MiB for
// build_subtitle_blocks_from_timed_tokens. Each measurement runs in a child
// process of its own, so that one peak cannot hide another. Goal: at most 20
// bytes per input byte.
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

// "a a a ...", `bytes` long: one unit per two bytes, the most units a text can have.
std::string one_letter_words(std::size_t bytes) {
  std::string text;
  text.reserve(bytes);
  while (text.size() + 2 <= bytes) text += "a ";
  text.resize(bytes, 'a');
  return text;
}

struct Case {
  const char* label;
  const char* command;
  std::size_t bytes;
  // The arguments, for an input text of `bytes`.
  Json (*arguments)(std::size_t bytes);
};

Json align_prose(std::size_t bytes) { return {{"text", prose(bytes)}, {"targetCount", 500}}; }
Json segment_prose(std::size_t bytes) { return {{"translatedText", prose(bytes)}}; }
Json align_one_letter_words(std::size_t bytes) { return {{"text", one_letter_words(bytes)}, {"targetCount", 500}}; }
Json one_long_token(std::size_t bytes) {
  Json token = {{"token", std::string(bytes, 'x')}, {"type", "word"}, {"start", 0.0}, {"end", 1.0}};
  return {{"tokens", Json::array({std::move(token)})}};
}

// Runs one command in this process; the growth of the peak in KiB.
long measure(const Case& c) {
  AppHandle app(nullptr);
  Dispatcher dispatcher(app);
  std::string text = c.arguments(c.bytes).dump();
  const long before = peak_kib();
  std::promise<Reply> done;
  dispatcher.invoke({c.command, std::move(text), Responder([&](Reply r) { done.set_value(std::move(r)); })});
  Reply reply = done.get_future().get();
  if (reply.is_error()) {
    std::fprintf(stderr, "%s: %s\n", c.command, reply.error_text().c_str());
    return -1;
  }
  return peak_kib() - before;
}

// Measures in a child process; false when the child failed.
bool run_case(const Case& c) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    const long growth = measure(c);
    if (write(pipe_fds[1], &growth, sizeof growth) != sizeof growth) _exit(1);
    _exit(0);
  }
  close(pipe_fds[1]);
  long growth = -1;
  const bool read_ok = read(pipe_fds[0], &growth, sizeof growth) == sizeof growth;
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  const double mb = static_cast<double>(c.bytes) / (1 << 20);
  if (!read_ok || growth < 0) {
    std::printf("%-40s %5.1f MB: failed\n", c.label, mb);
    return false;
  }
  const double per_byte = static_cast<double>(growth) * 1024.0 / static_cast<double>(c.bytes);
  std::printf("%-40s %5.1f MB: peak grows by %8.1f MB, %6.1f bytes per input byte (goal %.0f)\n", c.label, mb,
              static_cast<double>(growth) / 1024.0, per_byte, kGoalBytesPerByte);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // "--in-process N": case N alone, in this process (for a heap profiler).
  const bool in_process = argc == 3 && std::string(argv[1]) == "--in-process";
  std::vector<std::size_t> sizes_mb;
  for (int i = 1; i < argc && !in_process; ++i) sizes_mb.push_back(std::strtoul(argv[i], nullptr, 10));
  if (sizes_mb.empty()) sizes_mb = {1, 4, 16};
  std::vector<Case> cases;
  for (std::size_t mb : sizes_mb)
    cases.push_back({"align_text_to_count", "align_text_to_count", mb << 20, align_prose});
  for (std::size_t mb : sizes_mb)
    cases.push_back({"segment_translation_text", "segment_translation_text", mb << 20, segment_prose});
  cases.push_back({"align_text_to_count, one-letter words", "align_text_to_count", 4 << 20, align_one_letter_words});
  cases.push_back(
      {"build_subtitle_blocks, one token", "build_subtitle_blocks_from_timed_tokens", 20 << 20, one_long_token});
  if (in_process) {
    const std::size_t index = std::strtoul(argv[2], nullptr, 10);
    if (index >= cases.size()) return 1;
    const long growth = measure(cases[index]);
    std::printf("%s: peak grows by %.1f MB\n", cases[index].label, static_cast<double>(growth) / 1024.0);
    return growth < 0 ? 1 : 0;
  }
  for (const Case& c : cases) run_case(c);
  return 0;
}
