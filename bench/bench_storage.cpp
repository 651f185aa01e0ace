// Storage commands end to end through the dispatcher: save and load of a
// 5 MB project record, and load_all_project_records over 1000 projects.
// The data folder is a fresh temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include "lib/dispatcher.hpp"

using namespace tessaline;

namespace {

// Holds the temporary data folder and the dispatcher that the benchmarks run their commands
// through.
struct Storage {
  Storage() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessaline-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    // Runs after app and dispatcher are constructed but before the first command. The final 1
    // replaces a value already in the environment, so that the benchmark does not write into the
    // user's own data folder.
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    run("set_current_user", R"({"userId":"bench"})");
  }
  ~Storage() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  // Runs one command and returns its reply; aborts on an error reply.
  Reply run(const char* name, std::string args) {
    // Lives on this stack frame while the responder refers to it, which works because get() waits
    // for the reply. It also makes each command finish before the next one starts.
    std::promise<Reply> done;
    dispatcher.invoke({name, std::move(args), Responder([&](Reply r) { done.set_value(std::move(r)); })});
    Reply reply = done.get_future().get();
    if (reply.is_error()) std::abort();
    return reply;
  }
  std::filesystem::path folder;
  AppHandle app{nullptr};
  // Must stay below app, which it is constructed from.
  Dispatcher dispatcher{app};
};

// All benchmarks share this instance, so records saved by one are still there for the next.
Storage& storage() {
  static Storage instance;
  return instance;
}

// A project shaped like the interface's: tracks of text elements, about `bytes` long.
Json project_of_size(std::size_t bytes, const std::string& id) {
  Json elements = Json::array();
  std::size_t size = 0;
  // Adds elements until their JSON reaches the wanted length, so the result overshoots by at most
  // one element plus the small wrapper around the list.
  for (int i = 0; size < bytes; ++i) {
    Json element = {{"id", "cue-" + std::to_string(i)},
                    {"text", "Some subtitle text of an ordinary length, line " + std::to_string(i)},
                    {"startTime", i * 1.5},
                    {"endTime", i * 1.5 + 1.25},
                    {"style", {{"fontSize", 42}, {"color", "#ffffff"}, {"bold", false}}},
                    {"sentenceIndex", i / 3},
                    {"clauseGroupId", "group-" + std::to_string(i / 2)}};
    // The extra 1 stands for the comma between elements.
    size += element.dump().size() + 1;
    elements.push_back(std::move(element));
  }
  return {{"metadata", {{"id", id}, {"name", "Bench"}, {"updatedAt", "2024-01-01T00:00:00Z"}}},
          {"tracks", {{{"id", "t1"}, {"elements", elements}}}},
          {"version", 9}};
}

std::string save_args(const std::string& id, const Json& project) {
  return Json{{"projectId", id}, {"project", project}}.dump();
}

void BM_SaveProjectRecord5MB(benchmark::State& state) {
  const std::string args = save_args("big", project_of_size(5 * 1024 * 1024, "big"));
  // run takes its arguments by value, so copying the 5 MB string counts in the time. The id stays
  // the same, so each later save meets an existing record.
  for (auto _ : state) storage().run("save_project_record", args);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * args.size()));
}
BENCHMARK(BM_SaveProjectRecord5MB)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_LoadProjectRecord5MB(benchmark::State& state) {
  // Saves its own record first, so this benchmark also works when it is run alone.
  storage().run("save_project_record", save_args("big", project_of_size(5 * 1024 * 1024, "big")));
  std::size_t reply_bytes = 0;
  for (auto _ : state) reply_bytes = storage().run("load_project_record", R"({"projectId":"big"})").json_text().size();
  state.counters["reply_bytes"] = static_cast<double>(reply_bytes);
}
BENCHMARK(BM_LoadProjectRecord5MB)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_LoadAllProjectRecords1000(benchmark::State& state) {
  // Removes what earlier benchmarks left, such as the 5 MB record, so the load covers just the
  // 1000 small projects.
  storage().run("clear_project_records", "{}");
  for (int i = 0; i < 1000; ++i) {
    const std::string id = "project-" + std::to_string(i);
    // About 4 KB of elements each, so the timed command reads roughly 4 MB in all.
    storage().run("save_project_record", save_args(id, project_of_size(4 * 1024, id)));
  }
  for (auto _ : state) storage().run("load_all_project_records", "{}");
}
BENCHMARK(BM_LoadAllProjectRecords1000)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
