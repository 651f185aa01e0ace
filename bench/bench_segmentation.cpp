// build_subtitle_blocks_from_timed_tokens through the dispatcher (JSON text
// in, cue JSON out) for 1k to 50k tokens of three kinds of speech, and the
// ratio of the 50k time to the 5k time, which stays near 10 while the engine
// is linear; beside each, the engine alone on tokens already decoded.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "lib/dispatcher.hpp"
#include "side_by_side.hpp"
#include "subtitle_engine/segmentation.hpp"

using namespace tessaline;

namespace {

// One handle shared by all benchmarks, created at the first call.
AppHandle& app() {
  static AppHandle handle(nullptr);
  return handle;
}

Json token(const std::string& text, const char* type, double start, double end) {
  return Json{{"token", text}, {"type", type}, {"start", start}, {"end", end}, {"speakerId", "speaker_1"}};
}

const char* kSentences[] = {
    "Welcome back to the workshop.",
    "Today we are looking at how subtitles are made from a recording,",
    "and why the timing matters as much as the words themselves.",
    "Thanks for having me.",
    "I think most people never notice subtitles until something goes wrong,",
    "like a line that flashes past before you can read it, or a sentence cut in a strange place.",
    "So where do you start when you get a new recording?",
    "First we let the recogniser produce words with their start and end times."};

// English with punctuation and the pauses that go with it.
Json english(std::size_t n) {
  Json tokens = Json::array();
  double t = 0.0;
  // Cycles through the sentences and stops at exactly n tokens, even in the middle of a sentence.
  for (std::size_t s = 0; tokens.size() < n; ++s) {
    std::string sentence = kSentences[s % std::size(kSentences)];
    std::size_t pos = 0;
    while (pos < sentence.size() && tokens.size() < n) {
      std::size_t space = sentence.find(' ', pos);
      // The last word has no space after it, so it runs to the end; pos then moves past the end
      // and the inner loop stops.
      if (space == std::string::npos) space = sentence.size();
      std::string word = sentence.substr(pos, space - pos);
      // Longer words last longer: "Welcome" has 7 letters and takes 0.1 + 7 * 0.05 = 0.45 s, so
      // the next word starts at 0.49 s.
      double d = 0.1 + 0.05 * static_cast<double>(word.size());
      tokens.push_back(token(word, "word", t, t + d));
      t += d + 0.04;
      char last = word.back();
      // These pauses come on top of the 0.04 s gap between words, giving 0.29 s after a comma and
      // 0.54 s after a full stop or question mark.
      if (last == ',') t += 0.25;
      if (last == '.' || last == '?') t += 0.5;
      pos = space + 1;
    }
  }
  return tokens;
}

// One speaker talking on with no punctuation and no pauses: one clause group.
Json monologue(std::size_t n) {
  static const char* kWords[] = {"the",       "people", "who",    "make", "subtitles", "spend",   "their", "days",
                                 "listening", "to",     "voices", "and",  "counting",  "letters", "on",    "screens"};
  Json tokens = Json::array();
  for (std::size_t i = 0; i < n; ++i) {
    // Computed from the index instead of summed up, so rounding errors do not pile up over 50000
    // tokens. Each word ends where the next begins, which leaves no pause to split at.
    const double t = static_cast<double>(i) * 0.3;
    tokens.push_back(token(kWords[i % std::size(kWords)], "word", t, t + 0.3));
  }
  return tokens;
}

// Chinese, one character per token, with its punctuation.
Json chinese(std::size_t n) {
  static const std::string kText =
      "今天我们来聊一聊字幕是怎么做出来的。很多人看视频的时候，从来不会注意字幕，只有当字幕出错的时候，"
      "才会发现它的重要性。比如说，一句话还没有读完就消失了，或者一句话被切成了两半，读起来非常别扭。";
  std::vector<std::string> chars;
  for (std::size_t i = 0; i < kText.size();) {
    // Splits UTF-8 by the lead byte: 0xE0 and above is taken as a three-byte character, anything
    // else as one byte. That is enough for this text; characters of two or four bytes would be cut
    // apart.
    std::size_t len = (static_cast<unsigned char>(kText[i]) >= 0xE0) ? 3 : 1;
    chars.push_back(kText.substr(i, len));
    i += len;
  }
  Json tokens = Json::array();
  double t = 0.0;
  for (std::size_t i = 0; tokens.size() < n; ++i) {
    const std::string& c = chars[i % chars.size()];
    if (c == "，" || c == "。") {
      // Punctuation has no length of its own. It only moves the clock on, by 0.5 s after a full
      // stop and 0.25 s after a comma.
      tokens.push_back(token(c, "punctuation", t, t));
      t += c == "。" ? 0.5 : 0.25;
    } else {
      tokens.push_back(token(c, "word", t, t + 0.2));
      t += 0.22;
    }
  }
  return tokens;
}

// Any kind other than the first two gives the Chinese text, the only payload that carries a
// config.
std::string payload(const std::string& kind, std::size_t n) {
  if (kind == "english") return Json{{"tokens", english(n)}}.dump();
  if (kind == "monologue") return Json{{"tokens", monologue(n)}}.dump();
  return Json{{"tokens", chinese(n)}, {"config", {{"sourceLanguage", "zh"}}}}.dump();
}

void BM_Segmentation(benchmark::State& state, const std::string& kind) {
  Dispatcher d(app());
  const std::string args = payload(kind, static_cast<std::size_t>(state.range(0)));
  std::size_t reply_bytes = 0;
  for (auto _ : state) {
    // A promise can be fulfilled only once, so each iteration makes its own. The responder refers
    // to it on this stack frame, which stays valid because get() blocks until the reply is in.
    std::promise<Reply> done;
    d.invoke(
        {"build_subtitle_blocks_from_timed_tokens", args, Responder([&](Reply r) { done.set_value(std::move(r)); })});
    Reply reply = done.get_future().get();
    if (reply.is_error()) {
      state.SkipWithError(reply.error_text().c_str());
      return;
    }
    reply_bytes = reply.json_text().size();
  }
  state.counters["reply_kB"] = static_cast<double>(reply_bytes) / 1024.0;
}

void sizes(benchmark::internal::Benchmark* b) {
  // main looks up 5000, 15000 and 50000 by name for its goals and ratios; dropping one of them
  // here silently drops its lines from the summary.
  for (int n : {1000, 5000, 10000, 15000, 50000}) b->Arg(n);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The engine alone on decoded tokens, to tell its share from JSON and memory.
void BM_EngineOnly(benchmark::State& state, const std::string& kind) {
  // Starts from the same JSON text as BM_Segmentation, so both work on equal input. Parsing and
  // decoding happen before the loop and are not timed.
  const Json args = Json::parse(payload(kind, static_cast<std::size_t>(state.range(0))));
  auto tokens = read_json<std::vector<engine::TimedTokenInput>>(args["tokens"]).value();
  std::optional<engine::SegmentationConfigInput> config;
  // Stays empty for English and the monologue, whose payloads have no config.
  if (args.contains("config")) config = read_json<engine::SegmentationConfigInput>(args["config"]).value();
  for (auto _ : state) benchmark::DoNotOptimize(engine::segment_timed_tokens(tokens, config));
}

// The second argument becomes part of the benchmark's name, as in "BM_Segmentation/english/5000".
// main builds the same strings for its lookups, so a new kind or a changed name has to be entered
// there too.
BENCHMARK_CAPTURE(BM_Segmentation, english, std::string("english"))->Apply(sizes);
BENCHMARK_CAPTURE(BM_Segmentation, monologue, std::string("monologue"))->Apply(sizes);
BENCHMARK_CAPTURE(BM_Segmentation, chinese, std::string("chinese"))->Apply(sizes);
BENCHMARK_CAPTURE(BM_EngineOnly, english, std::string("english"))->Apply(sizes);
BENCHMARK_CAPTURE(BM_EngineOnly, monologue, std::string("monologue"))->Apply(sizes);
BENCHMARK_CAPTURE(BM_EngineOnly, chinese, std::string("chinese"))->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  app();  // the process as the program runs it, whichever benchmarks are picked
  bench::TimeKeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nGoals: 15000 English tokens through the command <= 30 ms, 50000 <= 150 ms\n");
  for (const char* kind : {"english", "monologue", "chinese"}) {
    for (const char* n : {"15000", "50000"}) {
      const auto command = reporter.ms(std::string("BM_Segmentation/") + kind + "/" + n);
      const auto engine = reporter.ms(std::string("BM_EngineOnly/") + kind + "/" + n);
      // A line is printed only if both benchmarks have a time, so a filtered run simply shows
      // fewer lines.
      if (command && engine) {
        std::printf("%-10s %6s tokens: through the command %8.2f ms, engine alone %8.2f ms\n", kind, n, *command,
                    *engine);
      }
    }
  }
  std::printf("\nGoal: 50k/5k time ratio <= 11 (linear is 10)\n");
  for (const char* bench : {"BM_Segmentation", "BM_EngineOnly"}) {
    for (const char* kind : {"english", "monologue", "chinese"}) {
      const std::string base = std::string(bench) + "/" + kind + "/";
      const auto k5 = reporter.ms(base + "5000");
      const auto k50 = reporter.ms(base + "50000");
      // For example, 12 ms at 5000 tokens and 126 ms at 50000 give 10.50, within the goal.
      if (k5 && k50) std::printf("%-16s %-10s 50k/5k time ratio: %.2f\n", bench, kind, *k50 / *k5);
    }
  }
  benchmark::Shutdown();
  return 0;
}
