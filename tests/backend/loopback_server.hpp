/*
 * Accepts connections on one thread and gives each accepted connection a thread of its own, which
 * reads one request, records it, calls the handler, sends the reply and closes the socket. One
 * mutex and one condition variable cover the shared state: the recorded requests, the connection
 * threads, the count of held handlers and the stop and release flags. Waits for input poll in 50
 * ms steps and handler waits sleep on the condition variable, so the flags set by the destructor
 * end both before it joins the threads.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the backend tests and the load
// benchmark. It records every request exactly as it arrived (request line,
// header lines in order, raw body) and answers with what the test's handler
// returns; a handler may hold its connection until release() or shutdown.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tessaline::testing {

// The clients under test must reach the loopback server directly, whatever
// proxy the environment names.
inline void bypass_proxy_for_loopback() { ::setenv("NO_PROXY", "127.0.0.1", 1); }

struct CapturedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  std::string body;

  // The casts matter: tolower is undefined for negative values, which bytes above 0x7F become
  // where char is signed.
  static bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  }
  // Returns the first match, so a repeated header hides the later ones; header_count() shows
  // whether there were more.
  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
      if (same_name(key, name)) return value;
    }
    return std::nullopt;
  }
  std::size_t header_count(std::string_view name) const {
    return std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return same_name(h.first, name); });
  }
};

struct CannedReply {
  // Not explicit, so a handler can return a braced list of status and body; chunked has no
  // parameter and is set on the finished object.
  CannedReply(int status = 200, std::string body = "", std::vector<std::pair<std::string, std::string>> headers = {},
              bool stall_body = false, bool truncate_body = false)
      : status(status),
        body(std::move(body)),
        headers(std::move(headers)),
        stall_body(stall_body),
        truncate_body(truncate_body) {}
  int status;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // Sends the head and part of the body, then holds the connection.
  bool stall_body;
  // Sends the head and part of the body, then closes the connection.
  bool truncate_body;
  // Sends the body in chunks, its length announced nowhere.
  bool chunked = false;
};

class LoopbackServer {
 public:
  using Handler = std::function<CannedReply(const CapturedRequest&, LoopbackServer&)>;

  // The acceptor starts in the body, once every member is initialised, because its loop uses the
  // mutex and flags declared after the thread.
  explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) throw std::runtime_error("socket failed");
    int yes = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so several servers can run side by side;
    // getsockname reads the choice back.
    addr.sin_port = 0;
    // The destructor does not run when the constructor throws, so a failure here has to close the
    // socket itself.
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 1024) != 0) {
      ::close(listen_fd_);
      throw std::runtime_error("bind/listen failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~LoopbackServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      released_ = true;
    }
    wake_.notify_all();
    // The acceptor is joined first, so no connection thread can be added after the list is taken.
    acceptor_.join();
    std::vector<std::thread> connections;
    {
      // The list is moved out so that the joins run without the lock, which the connection threads
      // still need to see stopping_ or to leave hold().
      std::lock_guard lock(mutex_);
      connections.swap(connections_);
    }
    for (auto& t : connections) t.join();
    ::close(listen_fd_);
  }

  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Keeps (default) or drops the bodies of recorded requests.
  void keep_bodies(bool keep) {
    std::lock_guard lock(mutex_);
    keep_bodies_ = keep;
  }

  // Returns a copy, which the caller can read while connection threads go on appending.
  std::vector<CapturedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // For handlers: waits until release() or shutdown.
  void hold() {
    std::unique_lock lock(mutex_);
    // Once released_ is set, the count rises and falls under one lock without being seen, so
    // wait_held() has to be called before release().
    ++held_;
    wake_.notify_all();
    wake_.wait(lock, [this] { return released_; });
    --held_;
  }
  // For handlers: waits `d`, cut short by shutdown.
  void sleep_for(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex_);
    // Tests stopping_ and not released_, so release() does not shorten the wait.
    wake_.wait_for(lock, d, [this] { return stopping_; });
  }
  // Lasting: released_ is not set back, so later hold() calls return at once.
  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    wake_.notify_all();
  }
  // Waits until `count` handlers are holding; false after `limit`.
  bool wait_held(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, limit, [&] { return held_ >= count; });
  }

 private:
  void accept_loop() {
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
      }
      pollfd p{listen_fd_, POLLIN, 0};
      // The timeout bounds how long a stop goes unnoticed; a timeout or failed poll leads back to
      // the flag check.
      if (::poll(&p, 1, 50) <= 0) continue;
      int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard lock(mutex_);
      // Finished threads stay in the list until the destructor joins them.
      connections_.emplace_back([this, fd] { serve(fd); });
    }
  }

  // Reads until `done` says the buffer is complete; false on close, error or shutdown.
  bool read_until(int fd, std::string& buffer, const std::function<bool()>& done) {
    char chunk[65536];
    // Tests the buffer before reading, since the body may have arrived together with the head and
    // no further bytes would come.
    while (!done()) {
      pollfd p{fd, POLLIN, 0};
      int ready = ::poll(&p, 1, 50);
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
      }
      if (ready <= 0) continue;
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
  }

  static void send_all(int fd, std::string_view data) {
    while (!data.empty()) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
      // would end the process; the remaining data is then dropped.
      ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // A body of 2.5 MiB goes out as chunks of sizes 100000, 100000 and 80000 in hex; an empty one is
  // just the closing zero chunk.
  static void send_chunks(int fd, std::string_view body) {
    constexpr std::size_t kChunk = 1 << 20;
    char size_line[32];
    for (std::size_t at = 0; at < body.size(); at += kChunk) {
      std::string_view chunk = body.substr(at, kChunk);
      std::snprintf(size_line, sizeof size_line, "%zx\r\n", chunk.size());
      send_all(fd, size_line);
      send_all(fd, chunk);
      send_all(fd, "\r\n");
    }
    send_all(fd, "0\r\n\r\n");
  }

  static std::string reason(int status) {
    switch (status) {
      case 200:
        return "OK";
      case 204:
        return "No Content";
      case 302:
        return "Found";
      case 400:
        return "Bad Request";
      case 404:
        return "Not Found";
      case 500:
        return "Internal Server Error";
      default:
        return "Status";
    }
  }

  void serve(int fd) {
    std::string buffer;
    std::size_t head_end = std::string::npos;
    // The predicate also stores head_end, which the parsing below relies on.
    if (read_until(fd, buffer, [&] { return (head_end = buffer.find("\r\n\r\n")) != std::string::npos; })) {
      CapturedRequest request;
      std::string_view head(buffer.data(), head_end);
      std::size_t line_end = head.find("\r\n");
      std::string_view line = head.substr(0, line_end);
      // For "POST /x HTTP/1.1" the spaces are at 4 and 7, so the target is the 2 characters from
      // position 5.
      std::size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
      request.method = std::string(line.substr(0, sp1));
      request.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
      std::size_t length = 0;
      // The head stops before the blank line, so the last header has no line break after it: the
      // search gives npos, the rest is taken and the loop ends.
      while (line_end != std::string_view::npos) {
        std::size_t start = line_end + 2;
        line_end = head.find("\r\n", start);
        std::string_view header = head.substr(start, line_end == std::string_view::npos ? head.npos : line_end - start);
        std::size_t colon = header.find(':');
        std::string name(header.substr(0, colon));
        std::string value(header.substr(colon + 1));
        // A blank value gives npos here, and the erase then empties it; trailing spaces are kept.
        value.erase(0, value.find_first_not_of(' '));
        if (CapturedRequest::same_name(name, "Content-Length")) length = std::stoul(value);
        request.headers.emplace_back(std::move(name), std::move(value));
      }
      std::size_t body_start = head_end + 4;
      // This may move the storage, so head, line and the other views into the buffer must not be
      // used from here on.
      buffer.reserve(body_start + length);
      if (read_until(fd, buffer, [&] { return buffer.size() >= body_start + length; })) {
        request.body = buffer.substr(body_start, length);
        buffer = std::string();
        {
          // Recorded before the handler runs, so a test can inspect a request whose handler is
          // still holding.
          std::lock_guard lock(mutex_);
          requests_.push_back(request);
          if (!keep_bodies_) requests_.back().body = std::string();
        }
        // Called without the lock, so it may use hold() or requests(); handlers of several
        // connections can run at the same time.
        CannedReply reply = handler_(request, *this);
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
        for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
        // A body of 20 bytes is announced as 120, so the client goes on expecting 100 bytes that
        // do not come.
        std::size_t announced = reply.stall_body || reply.truncate_body ? reply.body.size() + 100 : reply.body.size();
        if (reply.chunked) {
          out += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
          send_all(fd, out);
          send_chunks(fd, reply.body);
        } else {
          // A 204 reply has no body, so no length is announced for it.
          if (reply.status != 204) out += "Content-Length: " + std::to_string(announced) + "\r\n";
          out += "Connection: close\r\n\r\n";
          out += reply.body;
          send_all(fd, out);
        }
        if (reply.stall_body) hold();
      }
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }

  Handler handler_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread acceptor_;
  // Guards the vectors, the count and the flags below; the handler, the listening socket and the
  // port are set before the acceptor starts and are read without it.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::thread> connections_;
  std::vector<CapturedRequest> requests_;
  std::size_t held_ = 0;
  bool stopping_ = false;
  bool released_ = false;
  bool keep_bodies_ = true;
};

}  // namespace tessaline::testing
