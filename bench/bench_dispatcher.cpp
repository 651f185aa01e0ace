// Dispatcher round trip (invocation to reply) for ping and for a task
// command with a 5 MB argument object, and the time the calling (window)
// thread spends inside dispatch for that payload: it must not parse it.
#include <benchmark/benchmark.h>

#include <future>

#include "lib/dispatcher.hpp"

using namespace tessaline;

namespace {

AppHandle& app() {
  static AppHandle handle(nullptr);
  return handle;
}

Dispatcher make_dispatcher() {
  CommandRegistry registry;
  register_inline_commands(registry);
  // A task command that reads its one large argument, as the heavy commands do.
  registry.add_task("join_cue_texts", [](CommandContext& ctx) -> Outcome {
    TL_TRY(auto texts, ctx.args().required<std::vector<std::string>>("texts"));
    return Reply::value(texts.size());
  });
  return Dispatcher(app(), std::move(registry));
}

std::string big_payload() {
  Json texts = Json::array();
  std::string piece(100, 'x');
  while (texts.size() * 104 < 5 * 1024 * 1024) texts.push_back(piece);
  return Json{{"texts", texts}}.dump();
}

void round_trip(Dispatcher& d, const char* name, const std::string& args) {
  std::promise<void> done;
  d.invoke({name, args, Responder([&](Reply) { done.set_value(); })});
  done.get_future().wait();
}

void BM_PingRoundTrip(benchmark::State& state) {
  Dispatcher d = make_dispatcher();
  for (auto _ : state) round_trip(d, "ping", "{}");
}
BENCHMARK(BM_PingRoundTrip);

void BM_TaskRoundTrip5MB(benchmark::State& state) {
  Dispatcher d = make_dispatcher();
  std::string payload = big_payload();
  for (auto _ : state) round_trip(d, "join_cue_texts", payload);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(BM_TaskRoundTrip5MB)->Unit(benchmark::kMillisecond)->Iterations(20);

// Time on the calling thread only: dispatch_command returns before the task parses.
void BM_CallerTimeInDispatch5MB(benchmark::State& state) {
  Dispatcher d = make_dispatcher();
  std::string payload = big_payload();
  for (auto _ : state) {
    state.PauseTiming();
    std::string copy = payload;
    auto done = std::make_shared<std::promise<void>>();
    Invocation inv{"join_cue_texts", std::move(copy), Responder([done](Reply) { done->set_value(); })};
    state.ResumeTiming();
    d.dispatch_command(inv);
    state.PauseTiming();
    done->get_future().wait();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CallerTimeInDispatch5MB)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
