// Cue editing on a track of 5000 elements, the most one call accepts: each
// command whole through the dispatcher (argument text to reply text), and
// the three parts of a call on their own: decoding the list, the edit, and
// encoding the answer. The split also runs against a 60000-token transcript.
// At the end each command is printed beside its edit alone, and the JSON
// parts by the document tree beside the fast reader and writer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <future>

#include "lib/dispatcher.hpp"
#include "side_by_side.hpp"
#include "subtitle_engine/cue_editing.hpp"
#include "subtitle_engine/cue_editing_split.hpp"
#include "subtitle_engine/interface_element.hpp"

using namespace tessaline;

namespace {

constexpr int kElements = 5000;

// All values follow from the index. Element 42 gets an id ending in 000000000042, starts at 84 s
// and ends at 85.5 s, leaving a gap of half a second before the next. Two neighbours share a
// clause group and three a sentence. The padding needs an index of at most 12 digits.
Json element_json(int i) {
  const std::string n = std::to_string(i);
  return testing::interface_text_element({.id = "00000000-0000-4000-8000-" + std::string(12 - n.size(), '0') + n,
                                          .name = "Subtitle " + std::to_string(i + 1),
                                          .start_time = 2.0 * i,
                                          .duration = 1.5,
                                          .content = "and finally into cues that fit\non the screen of the viewer",
                                          .sentence_index = i / 3,
                                          .clause_group_index = i / 2,
                                          .clause_group_id = "group-" + std::to_string(i / 2)});
}

// Built once and kept, so the benchmarks share one track and none of them times its making.
const Json& track_json() {
  static const Json track = [] {
    Json list = Json::array();
    for (int i = 0; i < kElements; ++i) list.push_back(element_json(i));
    return list;
  }();
  return track;
}

// The same track in decoded form, for the edits and the encoders. The result is dereferenced
// unchecked, so the elements made above must stay valid input for the reader.
const std::vector<TextElementInput>& track() {
  static const std::vector<TextElementInput> list = *read_text_element_list(track_json());
  return list;
}

// Word tokens for the whole track: four per cue, then 40000 more beyond it.
const Json& tokens_json() {
  static const Json tokens = [] {
    Json list = Json::array();
    for (int i = 0; i < 60000; ++i) {
      // Token 10000 starts at 5000 s, exactly where the target cue 2500 begins, so the split meets
      // tokens inside its cue.
      const double start = 0.5 * i;
      list.push_back({{"token", "word"}, {"type", "word"}, {"start", start}, {"end", start + 0.4}});
    }
    return list;
  }();
  return tokens;
}

// The middle cue, index 2500, has neighbours on both sides, which merging down and moving text to
// the previous cue need.
std::string target_id() { return track()[kElements / 2].id; }

AppHandle& app() {
  static AppHandle handle(nullptr);
  return handle;
}

// Sends one call and waits until its reply has arrived. Asking for the size of the reply text
// makes the text part of the measured work, and the promise is fulfilled only after that.
void round_trip(Dispatcher& d, const char* name, const std::string& args) {
  std::promise<void> done;
  d.invoke({name, args, Responder([&](Reply reply) {
              benchmark::DoNotOptimize(reply.json_text().size());
              done.set_value();
            })});
  done.get_future().wait();
}

void run_command(benchmark::State& state, const char* name, Json args) {
  // One dispatcher serves all command benchmarks. app() is called while it is being built, so the
  // handle is complete earlier and, as a static, destroyed later.
  static Dispatcher dispatcher(app());
  // args is a copy of its own, so the shared track and target can be added to each command's
  // particular arguments.
  args["elements"] = track_json();
  args["targetCueId"] = target_id();
  // Turned into text once, before the loop: the timing starts from finished argument text, and the
  // dispatcher's own handling of it is included.
  const std::string text = args.dump();
  for (auto _ : state) round_trip(dispatcher, name, text);
  state.SetLabel(std::to_string(text.size() / 1024) + " KiB of arguments");
}

// The timeline end of 100000 s lies far beyond the last cue, which ends at 9999.5 s, so the end of
// the timeline does not limit the answer.
void BM_Command_Capabilities(benchmark::State& s) {
  run_command(s, "get_subtitle_cue_capabilities", {{"frameDuration", 0.04}, {"timelineEnd", 1e5}});
}
// Caret 12 falls right after "and finally " in the cue's text, at a word boundary before "into".
void BM_Command_Split(benchmark::State& s) {
  run_command(s, "split_subtitle_cue_at_caret", {{"caretIndex", 12}, {"frameDuration", 0.04}});
}
// The tokens travel inside the argument text, so reading them counts here, while the matching edit
// benchmark gets them already decoded.
void BM_Command_Split60kTokens(benchmark::State& s) {
  run_command(s, "split_subtitle_cue_at_caret",
              {{"caretIndex", 12}, {"frameDuration", 0.04}, {"timedTokens", tokens_json()}});
}
void BM_Command_Merge(benchmark::State& s) { run_command(s, "merge_subtitle_cue_down", Json::object()); }
// The selection from 0 to 4 covers "and ", the first word with its space, so part of the text
// remains in the cue.
void BM_Command_Move(benchmark::State& s) {
  run_command(s, "move_partial_cue_to_neighbor",
              {{"selectionStart", 0}, {"selectionEnd", 4}, {"direction", "previous"}});
}
void BM_Command_AddBelow(benchmark::State& s) {
  run_command(s, "add_subtitle_cue_below", {{"frameDuration", 0.04}, {"timelineEnd", 1e5}});
}
void BM_Command_Delete(benchmark::State& s) { run_command(s, "delete_subtitle_cue", Json::object()); }

// main() finds the results by these names: what follows BM_Command_ must match a BM_Edit_
// benchmark and an entry in its list.
BENCHMARK(BM_Command_Capabilities)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Command_Split)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Command_Split60kTokens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Command_Merge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Command_Move)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Command_AddBelow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Command_Delete)->Unit(benchmark::kMillisecond);

// The parts of one call, by the document tree (the way every command went
// before the fast reader and writer) and by the fast reader and writer.
const std::string& elements_text() {
  static const std::string text = Json{{"elements", track_json()}}.dump();
  return text;
}
// The parsed tree is a temporary, so freeing it in each round is part of the time.
void BM_Part_Tree_ParseArgumentText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(elements_text()));
}
// Starts from the tree that is already parsed, so only the step from tree to elements is measured.
void BM_Part_Tree_DecodeElements(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(read_text_element_list(track_json()));
}
void BM_Part_Tree_EncodeResult(benchmark::State& state) {
  for (auto _ : state) {
    // The writer takes the result by move, so each round needs a new one, and copying the 5000
    // elements counts in this figure.
    CueEditResult result{true, track(), target_id(), std::nullopt};
    benchmark::DoNotOptimize(write_cue_edit_result(std::move(result)).dump());
  }
}
void BM_Part_Fast_ParseArgumentText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ParsedJson::parse(elements_text()));
}
void BM_Part_Fast_DecodeElements(benchmark::State& state) {
  // Kept in a local for the whole loop, because the elements read below are looked up in this
  // parsed document.
  const auto parsed = ParsedJson::parse(elements_text());
  const JsonView elements = *parsed->root().find("elements");
  for (auto _ : state) benchmark::DoNotOptimize(read_json<std::vector<TextElementInput>>(elements));
}
void BM_Part_Fast_EncodeResult(benchmark::State& state) {
  // Built once outside the loop, since the text writer leaves the result in place for the next
  // round.
  const CueEditResult result{true, track(), target_id(), std::nullopt};
  for (auto _ : state) benchmark::DoNotOptimize(write_cue_edit_result_text(result));
}
BENCHMARK(BM_Part_Tree_ParseArgumentText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Part_Tree_DecodeElements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Part_Tree_EncodeResult)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Part_Fast_ParseArgumentText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Part_Fast_DecodeElements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Part_Fast_EncodeResult)->Unit(benchmark::kMillisecond);

// The edits alone, each on its own copy of the decoded track.
template <class Edit>
void edit_only(benchmark::State& state, Edit edit) {
  // Each edit consumes its list, so a round needs a fresh copy; it is made while timing is paused.
  // Pausing has a small cost of its own, which weighs more on edits lasting microseconds.
  const std::string id = target_id();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<TextElementInput> copy = track();
    state.ResumeTiming();
    benchmark::DoNotOptimize(edit(std::move(copy), id));
  }
}
void BM_Edit_Capabilities(benchmark::State& s) {
  edit_only(s, [](auto list, const std::string& id) { return cue_capabilities(std::move(list), id, 0.04, 1e5); });
}
// Takes the caret and frame length of the split command, with nullopt for the missing transcript.
void BM_Edit_Split(benchmark::State& s) {
  edit_only(s, [](auto list, const std::string& id) {
    return split_cue_at_caret(std::move(list), id, 12, 0.04, std::nullopt);
  });
}
void BM_Edit_Split60kTokens(benchmark::State& s) {
  // Decoded once, before edit_only starts its loop. Being static, the list can be used in the
  // lambda without a capture.
  static const auto tokens = *read_json<std::vector<engine::TimedTokenInput>>(tokens_json());
  edit_only(s,
            [](auto list, const std::string& id) { return split_cue_at_caret(std::move(list), id, 12, 0.04, tokens); });
}
void BM_Edit_Merge(benchmark::State& s) {
  edit_only(s, [](auto list, const std::string& id) { return merge_cue_down(std::move(list), id); });
}
void BM_Edit_Move(benchmark::State& s) {
  edit_only(s,
            [](auto list, const std::string& id) { return move_partial_cue(std::move(list), id, 0, 4, "previous"); });
}
void BM_Edit_AddBelow(benchmark::State& s) {
  edit_only(s, [](auto list, const std::string& id) { return add_cue_below(std::move(list), id, 0.04, 1e5); });
}
void BM_Edit_Delete(benchmark::State& s) {
  edit_only(s, [](auto list, const std::string& id) { return delete_cue(std::move(list), id); });
}
BENCHMARK(BM_Edit_Capabilities)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Edit_Split)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Edit_Split60kTokens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Edit_Merge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Edit_Move)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Edit_AddBelow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Edit_Delete)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Keeps the measured times by benchmark name, so the comparisons below can look them up after
  // the run.
  bench::TimeKeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nGoal: a %d-element cue edit through the command <= 10 ms\n", kElements);
  for (const char* edit : {"Capabilities", "Split", "Split60kTokens", "Merge", "Move", "AddBelow", "Delete"}) {
    const auto command = reporter.ms(std::string("BM_Command_") + edit);
    const auto alone = reporter.ms(std::string("BM_Edit_") + edit);
    // A benchmark left out by a filter has no time, and a pair with one side missing is skipped.
    if (command && alone) {
      std::printf("%-15s through the command %8.2f ms, the edit alone %8.3f ms\n", edit, *command, *alone);
    }
  }
  double tree = 0.0, fast = 0.0;
  bool all = true;
  for (const char* part : {"ParseArgumentText", "DecodeElements", "EncodeResult"}) {
    const auto t = reporter.ms(std::string("BM_Part_Tree_") + part);
    const auto f = reporter.ms(std::string("BM_Part_Fast_") + part);
    if (!t || !f) {
      // One missing part would make the sums too small, so the total line is dropped while
      // complete pairs are still printed.
      all = false;
      continue;
    }
    tree += *t;
    fast += *f;
    std::printf("%-18s document tree %8.2f ms, fast reader/writer %8.2f ms\n", part, *t, *f);
  }
  // The three parts are timed apart and added: 20, 10 and 15 ms would print as 45 ms for one call.
  if (all) std::printf("%-18s document tree %8.2f ms, fast reader/writer %8.2f ms\n", "JSON of one call", tree, fast);
  benchmark::Shutdown();
  return 0;
}
