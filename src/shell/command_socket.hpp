#pragma once
// The program's end of one page's command socket. The web process extension
// writes each invocation to it; a reader thread of ours (never the toolkit's
// main loop) takes it and routes it with the caller fixed when the socket was
// handed out, and the thread that finishes the command writes the reply
// straight back; a reply made on the reader thread itself goes out through
// the socket's writer thread, so the reader never waits on the page. Events go the same way, so an event sent before a
// reply is read before it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "lib/dispatcher.hpp"
#include "lib/json.hpp"
#include "lib/unique_fd.hpp"
#include "shell/caller.hpp"

namespace tessaline::shell {

class CommandSocket {
 public:
  // Called on the reader thread for each invocation; answers through its responder.
  using Route = std::function<void(Invocation, const Caller&)>;

  // Starts reading `end`. `caller` is who every command on it comes from:
  // the socket lives only as long as the page it was handed to.
  CommandSocket(UniqueFd end, Caller caller, Route route);
  // Closes: the peer sees the socket end, and replies still in flight are dropped.
  ~CommandSocket();
  CommandSocket(const CommandSocket&) = delete;
  CommandSocket& operator=(const CommandSocket&) = delete;

  // Any thread, never waits. False when the socket is closed or full, or the
  // record could not be written: the caller delivers the event another way.
  bool send_event(const std::string& event, const Json& payload);

  // The socket's inode, as /proc shows it; for traces and tests.
  std::uint64_t inode() const { return inode_; }

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::uint64_t inode_ = 0;
  std::thread writer_;  // sends the replies made on the reader thread
  std::thread reader_;
};

}  // namespace tessaline::shell
