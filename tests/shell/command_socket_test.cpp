// The program's end of the page's command socket, driven from the other end
// as the web process extension drives it.
#include "shell/command_socket.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "shell/sealed_memory_file.hpp"
#include "shell/socket_record.hpp"
#include "support/time_limit.hpp"

namespace tessaline::shell {
namespace {

struct Pair {
  std::unique_ptr<CommandSocket> socket;
  UniqueFd page{-1};
};

Pair open_pair(CommandSocket::Route route, Caller caller = {"main", "main", kAppOrigin}) {
  int ends[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
  Pair out;
  out.page = UniqueFd(ends[1]);
  out.socket = std::make_unique<CommandSocket>(UniqueFd(ends[0]), std::move(caller), std::move(route));
  return out;
}

void invoke(const Pair& pair, std::uint32_t call, const std::string& name, const std::string& args) {
  ASSERT_TRUE(send_record(pair.page.get(), call, kRecordInvoke, name + '\0' + args));
}

SocketRecord next(const Pair& pair) {
  std::string buffer;
  SocketRecord record;
  EXPECT_EQ(receive_record(pair.page.get(), buffer, record), ReceiveStatus::Record);
  return record;
}

std::string file_text(int fd) {
  struct stat info {};
  EXPECT_EQ(fstat(fd, &info), 0);
  std::string out(static_cast<std::size_t>(info.st_size), '\0');
  EXPECT_EQ(pread(fd, out.data(), out.size(), 0), info.st_size);
  close(fd);
  return out;
}

// Answers like the router: by name, from a worker thread for "slow".
void answer(Invocation invocation, const Caller& caller) {
  const std::string& name = invocation.name;
  if (name == "who") return invocation.responder.send(Reply::value(Json{caller.window, caller.origin}));
  if (name == "echo") return invocation.responder.send(Reply::json_text(invocation.args_json));
  if (name == "frame") return invocation.responder.send(Reply::binary(Bytes{1, 2, 3, 4}));
  if (name == "big") return invocation.responder.send(Reply::value(std::string(100000, 'x')));
  if (name == "slow") {
    std::thread([responder = invocation.responder] { responder.send(Reply::value(7)); }).detach();
    return;
  }
  invocation.responder.send(Reply::error("Command " + name + " not found"));
}

TEST(CommandSocket, AnswersEachCallByItsNumberInEveryKind) {
  std::thread::id reader;
  const auto creator = std::this_thread::get_id();
  Pair pair = open_pair([&](Invocation invocation, const Caller& caller) {
    reader = std::this_thread::get_id();
    answer(std::move(invocation), caller);
  });
  invoke(pair, 1, "who", "{}");
  SocketRecord who = next(pair);
  EXPECT_EQ(who.call, 1u);
  EXPECT_EQ(who.kind, kRecordJson);
  EXPECT_EQ(who.body, R"(["main","app://localhost"])");
  EXPECT_NE(reader, creator);  // routed on the socket's own thread

  invoke(pair, 2, "echo", R"({"a":1})");
  EXPECT_EQ(next(pair).body, R"({"a":1})");

  invoke(pair, 3, "nope", "{}");
  SocketRecord refused = next(pair);
  EXPECT_EQ(refused.kind, kRecordError);
  EXPECT_EQ(refused.body, R"("Command nope not found")");

  // Raw bodies always, and JSON too large for one record, come as a sealed file.
  invoke(pair, 4, "frame", "{}");
  SocketRecord frame = next(pair);
  EXPECT_EQ(frame.kind, kRecordBinary);
  EXPECT_TRUE(frame.body.empty());
  ASSERT_GE(frame.fd, 0);
  EXPECT_EQ(file_text(frame.fd), std::string("\x01\x02\x03\x04"));
  invoke(pair, 5, "big", "{}");
  SocketRecord big = next(pair);
  EXPECT_EQ(big.kind, kRecordJson);
  ASSERT_GE(big.fd, 0);
  EXPECT_EQ(file_text(big.fd), '"' + std::string(100000, 'x') + '"');

  // A record without the name's end is answered, not routed; so is one
  // carrying a descriptor that is not a sealed file, and the socket keeps serving.
  ASSERT_TRUE(send_record(pair.page.get(), 6, kRecordInvoke, "no-separator"));
  SocketRecord bad = next(pair);
  EXPECT_EQ(bad.call, 6u);
  EXPECT_EQ(bad.body, R"("Failed to parse command arguments as JSON")");
  int spare[2];
  ASSERT_EQ(pipe(spare), 0);
  ASSERT_TRUE(send_record(pair.page.get(), 7, kRecordInvoke, std::string("who") + '\0', spare[0]));
  ASSERT_TRUE(send_record(pair.page.get(), 8, kRecordInvoke, std::string("slow") + '\0', spare[0]));
  ASSERT_TRUE(send_record(pair.page.get(), 9, kRecordInvoke, std::string("slow") + '\0' + "{}"));
  close(spare[0]);
  close(spare[1]);
  // The pipe is never read (a read could block the reader). The refusals go
  // out through the socket's writer and the slow one from a thread of its
  // own, so the three may arrive in any order.
  std::map<std::uint32_t, std::string> answered;
  for (int i = 0; i < 3; ++i) {
    SocketRecord record = next(pair);
    answered[record.call] = record.body;
  }
  EXPECT_EQ(answered, (std::map<std::uint32_t, std::string>{
                          {7u, R"("memory file: not sealed")"}, {8u, R"("memory file: not sealed")"}, {9u, "7"}}));
}

TEST(CommandSocket, ArgumentsTooLargeForARecordArriveInASealedFile) {
  Pair pair = open_pair(answer);
  const std::string args = R"({"text":")" + std::string(200000, 'a') + R"("})";
  auto sealed = sealed_memory_file(Bytes(args.begin(), args.end()));
  ASSERT_TRUE(sealed);
  ASSERT_TRUE(send_record(pair.page.get(), 1, kRecordInvoke, std::string("echo") + '\0', (*sealed)->get()));
  SocketRecord echoed = next(pair);
  EXPECT_EQ(echoed.kind, kRecordJson);
  ASSERT_GE(echoed.fd, 0);
  EXPECT_EQ(file_text(echoed.fd), args);

  // Refused: a file its sender could still change, and a file beside inline arguments.
  UniqueFd open_file(memfd_create("request", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  ASSERT_EQ(write(open_file.get(), "{}", 2), 2);
  ASSERT_TRUE(send_record(pair.page.get(), 2, kRecordInvoke, std::string("echo") + '\0', open_file.get()));
  ASSERT_TRUE(send_record(pair.page.get(), 3, kRecordInvoke, std::string("echo") + '\0' + "{}", (*sealed)->get()));
  const std::vector<std::pair<std::uint32_t, std::string>> refusals{
      {2u, R"("memory file: not sealed")"}, {3u, R"("Failed to parse command arguments as JSON")"}};
  for (const auto& [call, message] : refusals) {
    SocketRecord refused = next(pair);
    EXPECT_EQ(refused.call, call);
    EXPECT_EQ(refused.kind, kRecordError);
    EXPECT_EQ(refused.body, message);
  }
  invoke(pair, 4, "echo", "[4]");
  EXPECT_EQ(next(pair).body, "[4]");
}

TEST(CommandSocket, EventsSentBeforeAReplyArriveBeforeIt) {
  CommandSocket* self = nullptr;
  Pair pair = open_pair([&](Invocation invocation, const Caller&) {
    self->send_event("test://first", Json{{"n", 1}});
    self->send_event("test://large", std::string(70000, 'y'));
    invocation.responder.send(Reply::null());
  });
  self = pair.socket.get();
  invoke(pair, 1, "anything", "{}");
  SocketRecord first = next(pair);
  EXPECT_EQ(first.call, 0u);
  EXPECT_EQ(first.kind, kRecordEvent);
  EXPECT_EQ(first.body, std::string("test://first") + '\0' + R"({"n":1})");
  SocketRecord large = next(pair);
  EXPECT_EQ(large.kind, kRecordEvent);
  ASSERT_GE(large.fd, 0);
  EXPECT_EQ(file_text(large.fd), std::string("test://large") + '\0' + '"' + std::string(70000, 'y') + '"');
  SocketRecord reply = next(pair);
  EXPECT_EQ(reply.call, 1u);
  EXPECT_EQ(reply.body, "null");
}

TEST(CommandSocket, AnEventNeverWaitsForAPageThatStoppedReading) {
  Pair pair = open_pair([](Invocation invocation, const Caller&) { invocation.responder.send(Reply::null()); });
  // Nothing reads the page's end: the socket fills, and then an event is
  // refused at once (the emitter delivers it the other way) instead of waiting.
  int sent = 0;
  while (sent < 100000 && pair.socket->send_event("test://flood", std::string(1000, 'z'))) ++sent;
  EXPECT_GT(sent, 0);
  EXPECT_LT(sent, 100000);
  EXPECT_FALSE(pair.socket->send_event("test://flood", 1));
  // Once the page reads again, events pass.
  std::string buffer;
  SocketRecord record;
  for (int i = 0; i < sent; ++i) ASSERT_EQ(receive_record(pair.page.get(), buffer, record), ReceiveStatus::Record);
  EXPECT_TRUE(pair.socket->send_event("test://after", 2));
}

TEST(CommandSocket, ClosingEndsThePeersSideAndDropsLateReplies) {
  std::promise<Responder> taken;
  Pair pair = open_pair([&](Invocation invocation, const Caller&) { taken.set_value(invocation.responder); });
  invoke(pair, 1, "held", "{}");
  Responder kept = taken.get_future().get();
  CommandSocket* socket = pair.socket.get();
  EXPECT_TRUE(socket->send_event("test://open", nullptr));
  pair.socket.reset();
  kept.send(Reply::value(1));  // the page is gone: dropped, no crash
  std::string buffer;
  SocketRecord record;
  EXPECT_EQ(receive_record(pair.page.get(), buffer, record), ReceiveStatus::Record);  // the event sent before
  EXPECT_EQ(record.kind, kRecordEvent);
  EXPECT_EQ(receive_record(pair.page.get(), buffer, record), ReceiveStatus::Closed);
  EXPECT_FALSE(send_record(pair.page.get(), 2, kRecordInvoke, std::string("x") + '\0'));
}

TEST(CommandSocket, ABurstOfCallsSettlesWhenHalfAreAnsweredOnTheReaderThread) {
  // Odd calls are answered inline, on the reader thread; even ones by a worker.
  std::mutex mutex;
  std::condition_variable work;
  std::deque<Responder> queued;
  bool stopping = false;
  std::thread worker([&] {
    std::unique_lock lock(mutex);
    for (;;) {
      work.wait(lock, [&] { return stopping || !queued.empty(); });
      if (queued.empty()) return;
      Responder next = std::move(queued.front());
      queued.pop_front();
      lock.unlock();
      next.send(Reply::value(std::string(2000, 'w')));
      lock.lock();
    }
  });
  Pair pair = open_pair([&](Invocation invocation, const Caller&) {
    if (invocation.name == "inline") return invocation.responder.send(Reply::value(std::string(2000, 'i')));
    std::lock_guard lock(mutex);
    queued.push_back(std::move(invocation.responder));
    work.notify_one();
  });
  // The page writes every call before it reads a reply; its writes give up
  // after a while instead of waiting for ever, and so do its reads.
  timeval limit{10, 0};
  ASSERT_EQ(setsockopt(pair.page.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit), 0);
  ASSERT_EQ(setsockopt(pair.page.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit), 0);
  constexpr std::uint32_t kCalls = 3000;
  testing::within_time_limit(
      "the burst",
      [&] {
        for (std::uint32_t call = 1; call <= kCalls; ++call) {
          const std::string name = call % 2 == 1 ? "inline" : "worker";
          ASSERT_TRUE(send_record(pair.page.get(), call, kRecordInvoke, name + '\0' + "{}")) << "call " << call;
        }
        std::set<std::uint32_t> settled;
        std::string buffer;
        for (std::uint32_t i = 0; i < kCalls; ++i) {
          SocketRecord record;
          ASSERT_EQ(receive_record(pair.page.get(), buffer, record), ReceiveStatus::Record)
              << settled.size() << " settled";
          UniqueFd attached(record.fd);
          EXPECT_EQ(record.kind, kRecordJson);
          settled.insert(record.call);
        }
        EXPECT_EQ(settled.size(), kCalls);
      },
      std::chrono::seconds(30));
  {
    std::lock_guard lock(mutex);
    stopping = true;
    work.notify_one();
  }
  worker.join();
}

}  // namespace
}  // namespace tessaline::shell
