// tessaline-invoke: runs the program's commands without a window, for tests
// and benchmarks.
//   tessaline-invoke NAME 'JSON-ARGS'   one command, one reply line
//   tessaline-invoke --session          one {"cmd","args"} request per input line
// Reply lines: the JSON value; {"error": ...}; {"binary": "<base64>"}.
// Session mode also prints each event as {"event": NAME, "payload": ...}, and
// takes {"await": NAME, "timeoutMs": N} lines: wait for an event NAME that no
// earlier await has taken (events printed before the line count), then print
// {"awaited": NAME}.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "lib/base64.hpp"
#include "lib/dispatcher.hpp"
#include "lib/json_text.hpp"
#include "media/ffmpeg_init.hpp"

using namespace tessaline;

namespace {

std::mutex output_mutex;
std::condition_variable event_printed;
std::map<std::string, std::size_t> events_printed;  // per name; guarded by output_mutex
std::map<std::string, std::size_t> events_awaited;

void print_line(const std::string& line) {
  std::lock_guard lock(output_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Error texts and event payloads may carry bytes that are not UTF-8 (a
// path, a server's words): they are printed replaced, never refused.
std::string line_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string reply_line(const Reply& reply) {
  switch (reply.kind()) {
    case Reply::Kind::Value:
      return reply.json_text();
    case Reply::Kind::Binary:
      return line_text(Json{{"binary", base64_encode(reply.binary_body())}});
    default:
      return line_text(Json{{"error", reply.error_json()}});
  }
}

// Runs one command and waits for its reply.
Reply run(Dispatcher& dispatcher, std::string name, std::string args) {
  auto promise = std::make_shared<std::promise<Reply>>();
  auto future = promise->get_future();
  dispatcher.invoke(
      {std::move(name), std::move(args), Responder([promise](Reply r) { promise->set_value(std::move(r)); })});
  return future.get();
}

void print_event(const std::string& name, const Json& payload) {
  print_line(line_text(Json{{"event", name}, {"payload", payload}}));
  std::lock_guard lock(output_mutex);
  ++events_printed[name];
  event_printed.notify_all();
}

std::string await_event(const std::string& name, int timeout_ms) {
  std::unique_lock lock(output_mutex);
  const bool seen = event_printed.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                           [&] { return events_printed[name] > events_awaited[name]; });
  if (seen) ++events_awaited[name];
  return line_text(seen ? Json{{"awaited", name}} : Json{{"error", "timed out waiting for " + name}});
}

int usage() {
  std::fputs("usage: tessaline-invoke NAME 'JSON-ARGS' | tessaline-invoke --session\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  if (!media::initialize_ffmpeg()) {
    std::fprintf(stderr, "%s\n", media::kFfmpegInitFailed);
    return 101;
  }
  std::string first = argv[1];
  bool session = first == "--session";

  AppHandle app([session](const std::string& event, const Json& payload) {
    if (session) print_event(event, payload);
  });
  Dispatcher dispatcher(app);

  if (!session) {
    if (argc > 3) return usage();
    Reply reply = run(dispatcher, first, argc == 3 ? argv[2] : "{}");
    print_line(reply_line(reply));
    return reply.is_error() ? 1 : 0;
  }

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    // The same limits as any JSON from outside: a line nested past them is a bad line.
    auto parsed = parse_json_text(line);
    Json request = parsed ? std::move(parsed).value() : Json(Json::value_t::discarded);
    if (request.is_object() && request.contains("await") && request["await"].is_string()) {
      print_line(await_event(request["await"].get<std::string>(), request.value("timeoutMs", 10000)));
      continue;
    }
    if (request.is_discarded() || !request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
      print_line(line_text(Json{{"error", "bad request line"}}));
      continue;
    }
    std::string args = request.contains("args") ? request["args"].dump() : "{}";
    print_line(reply_line(run(dispatcher, request["cmd"].get<std::string>(), std::move(args))));
  }
  return 0;
}
