// Peak memory of backend_json_request for big replies from a loopback
// server, through the dispatcher (reply text out), per reply byte. Each
// measurement runs in a child process of its own. The anchor, measured in the
// same run, is receiving the same bytes alone (no cap, no parse, no reply);
// a reply over the 64 MiB cap is refused and must stay near the cap.
//   bench_backend_reply_memory [MB of the accepted reply, default 50]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>

#include "backend/backend_error_message.hpp"
#include "backend/loopback_server.hpp"
#include "lib/dispatcher.hpp"
#include "lib/http_client.hpp"

using namespace tessaline;
using tessaline::testing::CannedReply;
using tessaline::testing::CapturedRequest;
using tessaline::testing::LoopbackServer;

namespace {

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// An array of small records, as a job listing or a transcript would be.
std::string records_reply(std::size_t bytes) {
  std::string text = "[";
  for (std::size_t i = 0; text.size() + 64 < bytes; ++i) {
    if (i != 0) text += ',';
    text += "{\"id\":\"seg-";
    text += std::to_string(i);
    text += "\",\"start\":";
    text += std::to_string(static_cast<double>(i) * 0.25);
    text += ",\"ok\":true}";
  }
  text += ']';
  return text;
}

std::string string_reply(std::size_t bytes) {
  std::string text(bytes, 'a');
  text.front() = '"';
  text.back() = '"';
  return text;
}

// Runs `work` in a child; the growth of the child's peak in KiB, -1 on failure.
long in_child(const std::function<bool()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const long before = peak_kib();
    long growth = work() ? peak_kib() - before : -1;
    if (write(fds[1], &growth, sizeof growth) != sizeof growth) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  long growth = -1;
  if (read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(fds[0]);
  waitpid(child, nullptr, 0);
  return growth;
}

bool receive_only(const std::string& url) {
  auto client = HttpClient::create();
  if (!client) return false;
  HttpRequest request;
  request.method = "GET";
  request.url = url;
  auto response = client->send(request);
  return response && response->status == 200;
}

// backend_json_request through the dispatcher; true when the reply is as expected.
bool through_command(const std::string& base, const std::string& path, bool expect_refusal) {
  AppHandle app(nullptr);
  Dispatcher dispatcher(app);
  Json args{{"baseUrl", base}, {"path", path}, {"method", "GET"}, {"timeoutSeconds", 300}};
  std::promise<Reply> done;
  dispatcher.invoke({"backend_json_request", args.dump(), Responder([&](Reply r) { done.set_value(std::move(r)); })});
  Reply reply = done.get_future().get();
  if (expect_refusal) return reply.is_error() && reply.error_text() == backend::kBackendReplyTooLarge;
  if (reply.is_error()) std::fprintf(stderr, "%s: %s\n", path.c_str(), reply.error_text().c_str());
  return !reply.is_error();
}

void print(const char* what, long growth_kib, std::size_t reply_bytes, long anchor_kib) {
  if (growth_kib < 0) {
    std::printf("%-34s failed\n", what);
    return;
  }
  const double mb = static_cast<double>(growth_kib) / 1024.0;
  std::printf("%-34s peak grows by %8.1f MB, %5.1f bytes per reply byte | anchor, receiving alone: %8.1f MB (%4.1fx)\n",
              what, mb, static_cast<double>(growth_kib) * 1024.0 / static_cast<double>(reply_bytes),
              static_cast<double>(anchor_kib) / 1024.0,
              anchor_kib > 0 ? static_cast<double>(growth_kib) / static_cast<double>(anchor_kib) : 0.0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t accepted = (argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50) << 20;
  const std::size_t refused = 4 * backend::kBackendReplyLimit;
  tessaline::testing::bypass_proxy_for_loopback();
  // Bodies are made per request in this process; the children only read them.
  LoopbackServer server([&](const CapturedRequest& r, LoopbackServer&) {
    CannedReply reply{200, ""};
    if (r.target == "/records") reply.body = records_reply(accepted);
    if (r.target == "/string") reply.body = string_reply(accepted);
    if (r.target == "/refused") {
      reply.body = string_reply(refused);
      reply.chunked = true;  // no length announced: the cap must hold while reading
    }
    return reply;
  });
  const std::string base = server.base_url();
  std::printf("backend reply memory (cap %zu MiB; the issue measured 879 MB held for a 50 MB reply on main)\n",
              backend::kBackendReplyLimit >> 20);
  for (const char* path : {"/records", "/string"}) {
    const long anchor = in_child([&] { return receive_only(base + path); });
    const long growth = in_child([&] { return through_command(base, path, false); });
    std::string what = "reply ";
    what += std::to_string(accepted >> 20);
    what += " MB ";
    what += path + 1;
    print(what.c_str(), growth, accepted, anchor);
  }
  const long anchor = in_child([&] { return receive_only(base + "/refused"); });
  const long growth = in_child([&] { return through_command(base, "/refused", true); });
  std::string what = "reply ";
  what += std::to_string(refused >> 20);
  what += " MB string (refused)";
  print(what.c_str(), growth, refused, anchor);
  return 0;
}
