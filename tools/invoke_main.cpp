// tessaline-invoke: runs the program's commands without a window, for tests
// and benchmarks.
//   tessaline-invoke NAME 'JSON-ARGS'   one command, one reply line
//   tessaline-invoke --session          one {"cmd","args"} request per input line
// Reply lines: the JSON value; {"error": ...}; {"binary": "<base64>"}.
// Session mode also prints each event as {"event": NAME, "payload": ...}.
#include <cstdio>
#include <future>
#include <iostream>
#include <mutex>
#include <string>

#include "lib/base64.hpp"
#include "lib/dispatcher.hpp"
#include "media/ffmpeg_init.hpp"

using namespace tessaline;

namespace {

std::mutex output_mutex;

void print_line(const std::string& line) {
  std::lock_guard lock(output_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string reply_line(const Reply& reply) {
  switch (reply.kind()) {
    case Reply::Kind::Value:
      return reply.json_text();
    case Reply::Kind::Binary:
      return Json{{"binary", base64_encode(reply.binary_body())}}.dump();
    default:
      return Json{{"error", reply.error_json()}}.dump();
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
    if (session) print_line(Json{{"event", event}, {"payload", payload}}.dump());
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
    Json request = Json::parse(line, nullptr, false);
    if (request.is_discarded() || !request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
      print_line(Json{{"error", "bad request line"}}.dump());
      continue;
    }
    std::string args = request.contains("args") ? request["args"].dump() : "{}";
    print_line(reply_line(run(dispatcher, request["cmd"].get<std::string>(), std::move(args))));
  }
  return 0;
}
