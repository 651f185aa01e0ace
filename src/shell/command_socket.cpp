#include "shell/command_socket.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "shell/carrier_trace.hpp"
#include "shell/sealed_memory_file.hpp"
#include "shell/socket_record.hpp"

namespace tessaline::shell {

// Replies made on the reader thread (commands answered inline) wait here for
// the socket's writer thread: the reader never blocks on a page that is
// slow to read, so it keeps taking the page's calls.
struct InlineReplies {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::pair<std::uint32_t, Reply>> queue;
  bool stopping = false;
};

struct CommandSocket::State {
  UniqueFd fd{-1};
  Caller caller;
  std::atomic<bool> open{true};
  std::thread::id reader;
  InlineReplies inline_replies;
};

namespace {

// A page that stops reading holds a worker at most this long per record.
constexpr int kSendTimeoutSeconds = 5;

std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Writes one record, a large body through a sealed memory file.
bool send_body(const CommandSocket::State& state, std::uint32_t call, char kind, const std::string& body,
               bool wait = true) {
  if (!state.open.load()) return false;
  if (body.size() <= kMaxInlineRecord) return send_record(state.fd.get(), call, kind, body, -1, wait);
  auto file = sealed_memory_file(Bytes(body.begin(), body.end()));
  if (!file) return send_record(state.fd.get(), call, kRecordError, json_text(Json(file.error())), -1, wait);
  return send_record(state.fd.get(), call, kind, {}, (*file)->get(), wait);
}

void send_reply(const CommandSocket::State& state, std::uint32_t call, Reply reply) {
  switch (reply.kind()) {
    case Reply::Kind::Value:
      send_body(state, call, kRecordJson, reply.json_text());
      return;
    case Reply::Kind::Binary: {
      // Raw bodies always go as a file: the extension reads them into the
      // page's buffer directly.
      auto file = sealed_memory_file(reply.take_binary_body());
      carrier_trace("answer-made");
      if (!file) {
        send_body(state, call, kRecordError, json_text(Json(file.error())));
        return;
      }
      if (state.open.load()) send_record(state.fd.get(), call, kRecordBinary, {}, (*file)->get());
      return;
    }
    case Reply::Kind::Error:
    case Reply::Kind::MpvError:
      break;
  }
  send_body(state, call, kRecordError, json_text(reply.error_json()));
}

// Sends the replies made on the reader thread, as a worker sends its own.
void write_inline_replies(CommandSocket::State& state) {
  InlineReplies& replies = state.inline_replies;
  std::unique_lock lock(replies.mutex);
  for (;;) {
    replies.ready.wait(lock, [&] { return replies.stopping || !replies.queue.empty(); });
    if (replies.queue.empty()) return;
    auto [call, reply] = std::move(replies.queue.front());
    replies.queue.pop_front();
    lock.unlock();
    send_reply(state, call, std::move(reply));
    lock.lock();
  }
}

void read_commands(const std::shared_ptr<CommandSocket::State>& state, const CommandSocket::Route& route) {
  state->reader = std::this_thread::get_id();
  std::string buffer;
  for (;;) {
    SocketRecord record;
    const ReceiveStatus status = receive_record(state->fd.get(), buffer, record);
    if (status == ReceiveStatus::Closed) return;
    UniqueFd attached(record.fd);  // arguments too large for one record
    if (status != ReceiveStatus::Record || record.kind != kRecordInvoke || !state->open.load()) continue;
    const std::uint32_t call = record.call;
    Responder responder([state, call](Reply reply) {
      carrier_trace("reply-ready");
      if (std::this_thread::get_id() == state->reader) {
        InlineReplies& replies = state->inline_replies;
        std::lock_guard lock(replies.mutex);
        replies.queue.emplace_back(call, std::move(reply));
        replies.ready.notify_one();
        return;
      }
      send_reply(*state, call, std::move(reply));
      carrier_trace("reply-sent");
    });
    const std::size_t split = record.body.find('\0');
    if (split == std::string::npos) {
      responder.send(Reply::error("Failed to parse command arguments as JSON"));
      continue;
    }
    std::string name = record.body.substr(0, split);
    std::string args = record.body.substr(split + 1);
    if (attached.valid()) {
      // The arguments ride the sealed file whole; the record holds only the name.
      auto text = read_sealed_memory_file(attached.get());
      if (!text || !args.empty()) {
        responder.send(Reply::error(text ? "Failed to parse command arguments as JSON" : text.error()));
        continue;
      }
      args = std::move(text).value();
    }
    carrier_trace("socket-received", name);
    route(Invocation{std::move(name), std::move(args), std::move(responder)}, state->caller);
  }
}

}  // namespace

CommandSocket::CommandSocket(UniqueFd end, Caller caller, Route route) : state_(std::make_shared<State>()) {
  state_->fd = std::move(end);
  state_->caller = std::move(caller);
  struct stat info {};
  if (fstat(state_->fd.get(), &info) == 0) inode_ = static_cast<std::uint64_t>(info.st_ino);
  carrier_trace("socket-opened", std::to_string(inode_));
  timeval timeout{kSendTimeoutSeconds, 0};
  setsockopt(state_->fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  writer_ = std::thread([state = state_] { write_inline_replies(*state); });
  reader_ = std::thread([state = state_, route = std::move(route)] { read_commands(state, route); });
}

CommandSocket::~CommandSocket() {
  state_->open.store(false);
  // Wakes the reader and ends the peer's side; the descriptor closes with
  // the last reply in flight.
  shutdown(state_->fd.get(), SHUT_RDWR);
  if (reader_.joinable()) reader_.join();
  {
    std::lock_guard lock(state_->inline_replies.mutex);
    state_->inline_replies.stopping = true;
    state_->inline_replies.ready.notify_one();
  }
  if (writer_.joinable()) writer_.join();
  carrier_trace("socket-closed", std::to_string(inode_));
}

bool CommandSocket::send_event(const std::string& event, const Json& payload) {
  // Never waits: the emitter may be the main loop or the player's event
  // thread, and a page that stopped reading gets the event the other way.
  return send_body(*state_, 0, kRecordEvent, event + '\0' + json_text(payload), false);
}

}  // namespace tessaline::shell
