// Backend access under load: 200 backend_json_request calls hung on a
// loopback server while ping and a task command keep being answered, then
// the time for all 200 to answer once the server lets go. Google Benchmark
// then measures single request round trips on the loopback server.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "backend/loopback_server.hpp"
#include "lib/dispatcher.hpp"

using namespace tessaline;
using tessaline::testing::CannedReply;
using tessaline::testing::CapturedRequest;
using tessaline::testing::LoopbackServer;
using Clock = std::chrono::steady_clock;

namespace {

// Every target gets the same small JSON answer; "/hang" only waits in hold() first, until the
// scenario calls release(). The held and the quick requests therefore differ in waiting time
// alone.
CannedReply serve(const CapturedRequest& r, LoopbackServer& s) {
  if (r.target == "/hang") s.hold();
  return {200, "{\"ok\":true}"};
}

// Makes the callback-style invoke() blocking: the responder fulfils the promise and get() waits
// for it. The promise is captured by reference, so this frame must stay alive until the reply
// comes, and a command that never replies blocks here for good.
Reply call(Dispatcher& d, const std::string& name, const Json& args) {
  std::promise<Reply> promise;
  auto future = promise.get_future();
  d.invoke({name, args.dump(), Responder([&](Reply r) { promise.set_value(std::move(r)); })});
  return future.get();
}

struct Figures {
  double p50, p99, max;
};

// Runs the calls one after another and reads the percentiles straight from the sorted times,
// without interpolation. With 500 rounds p50 is ms[250] and p99 is ms[495]; with 100 rounds p99 is
// ms[99], the last entry, so it equals max. At least one round is needed, since an empty list has
// no entry to read.
Figures latency_ms(Dispatcher& d, const std::string& name, const Json& args, int rounds) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    Reply r = call(d, name, args);
    benchmark::DoNotOptimize(r);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back()};
}

void print(const char* what, Figures f) {
  std::printf("%-52s p50 %8.3f ms  p99 %8.3f ms  max %8.3f ms\n", what, f.p50, f.p99, f.max);
}

void load_scenario() {
  constexpr int kCalls = 200;
  LoopbackServer server(serve);
  AppHandle app(nullptr);
  // Locals are destroyed in reverse order, so the dispatcher goes before the app handle it was
  // built on, and the server goes last.
  Dispatcher d(app);
  const Json ping = Json::object();
  const Json task{{"url", "ftp://example.com"}};
  const Json fast{{"baseUrl", server.base_url()}, {"path", "/fast"}, {"method", "GET"}};

  print("ping, idle", latency_ms(d, "ping", ping, 500));
  print("task command (open_external_url refusal), idle", latency_ms(d, "open_external_url", task, 500));
  print("backend_json_request round trip, idle", latency_ms(d, "backend_json_request", fast, 100));

  // One counter per call, not a flag, so that a second reply to the same call shows up. The vector
  // gets its full size here because atomics cannot be moved by a later growth.
  std::vector<std::atomic<int>> replies(kCalls);
  Json hang{{"baseUrl", server.base_url()}, {"path", "/hang"}, {"method", "GET"}};
  auto start = Clock::now();
  for (int i = 0; i < kCalls; ++i) {
    // The index is captured by value because i moves on while the calls are still pending; replies
    // is shared by reference.
    d.invoke({"backend_json_request", hang.dump(), Responder([&replies, i](Reply) { ++replies[i]; })});
  }
  // Read before any waiting, so it shows only how long invoke() kept the caller for all 200 calls.
  double dispatch_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  // The figures under load mean something only once all 200 requests sit in hold() together. After
  // 60 seconds the run goes on, and the line below prints "NOT held".
  bool all_held = server.wait_held(kCalls, std::chrono::seconds(60));
  double held_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  std::printf("dispatch of %d hanging calls: %.3f ms; all %s at the server after %.1f ms\n", kCalls, dispatch_ms,
              all_held ? "held" : "NOT held", held_ms);

  print("ping, 200 requests hung", latency_ms(d, "ping", ping, 500));
  print("task command, 200 requests hung", latency_ms(d, "open_external_url", task, 500));
  print("backend_json_request round trip, 200 requests hung", latency_ms(d, "backend_json_request", fast, 100));

  auto released = Clock::now();
  server.release();
  auto answered = [&] {
    // Tests for more than zero, not for exactly one, so a call answered twice cannot keep the wait
    // going.
    return std::all_of(replies.begin(), replies.end(), [](const std::atomic<int>& n) { return n.load() > 0; });
  };
  // Polling every 200 microseconds limits how finely the drain time is measured. The 60-second
  // limit ends the wait if a reply never comes.
  while (!answered() && Clock::now() - released < std::chrono::seconds(60)) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  double drain_ms = std::chrono::duration<double, std::milli>(Clock::now() - released).count();
  // The drain time is already taken; this pause gives surplus replies time to arrive before the
  // counters are read.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  int once = 0, other = 0;
  // A call with 0 or 2 replies lands in "other"; a good run prints 200 and 0.
  for (const auto& n : replies) (n.load() == 1 ? once : other)++;
  std::printf("after release: all %d answered in %.1f ms; exactly one reply: %d, other: %d\n\n", kCalls, drain_ms, once,
              other);
}

void BM_BackendJsonRequest(benchmark::State& state) {
  LoopbackServer server(serve);
  AppHandle app(nullptr);
  Dispatcher d(app);
  Json args{{"baseUrl", server.base_url()}, {"path", "/fast"}, {"method", "POST"}, {"body", {{"a", 1}}}};
  for (auto _ : state) benchmark::DoNotOptimize(call(d, "backend_json_request", args));
}
BENCHMARK(BM_BackendJsonRequest)->Unit(benchmark::kMicrosecond);

void BM_PostBackendFormData(benchmark::State& state) {
  LoopbackServer server(serve);
  server.keep_bodies(false);
  AppHandle app(nullptr);
  Dispatcher d(app);
  std::string path = "/tmp/tessaline-bench-upload.bin";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the first upload names it.
  std::ofstream(path, std::ios::binary) << std::string(static_cast<std::size_t>(state.range(0)), 'x');
  Json file{{"fieldName", "audio"}, {"fileName", "input_audio.wav"}, {"mimeType", "audio/wav"}, {"filePath", path}};
  Json args{
      {"baseUrl", server.base_url()}, {"path", "/up"}, {"payload", {{"fields", {{"manifest", "{}"}}}, {"file", file}}}};
  for (auto _ : state) benchmark::DoNotOptimize(call(d, "post_backend_form_data", args));
  state.SetBytesProcessed(state.iterations() * state.range(0));
  // kIsRate divides the total by the elapsed time: 10 rounds of 16 MiB in 2 seconds give 80 MiB/s.
  state.counters["MiB/s"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)) / (1 << 20),
                                               benchmark::Counter::kIsRate);
  std::remove(path.c_str());
}
// The calling thread mostly waits in call(), so its CPU time would say little; wall time is used
// for uploads of 1 MiB and 16 MiB.
BENCHMARK(BM_PostBackendFormData)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  tessaline::testing::bypass_proxy_for_loopback();
  // Runs ahead of Initialize, so the load scenario is printed whatever benchmark filter is given
  // on the command line.
  load_scenario();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
