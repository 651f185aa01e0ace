// A multipart upload fails when its body stops moving, not when it is slow.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "backend/post_backend_form_data.hpp"
#include "lib/unique_fd.hpp"
#include "support/temp_dir.hpp"

using namespace tessaline;
using namespace std::chrono_literals;

namespace {

// One connection on 127.0.0.1 with a small receive buffer. The peer reads
// `chunk` bytes every `pause` until `stop_after` bytes, then stops reading
// (stop_after 0: reads the whole request), and answers 200 once done.
class PacedPeer {
 public:
  // The socket is bound and listening before the thread starts, so a client may connect before
  // accept4 is reached.
  PacedPeer(std::size_t chunk, std::chrono::milliseconds pause, std::size_t stop_after)
      : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // Set on the listener before listen, so that the accepted connection inherits it. Little
    // unread data then fits on this side and the sender soon feels the pause.
    int small = 16 * 1024;
    ::setsockopt(listener_.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_.get(), 1);
    // The port was left at 0, so the kernel picked one; it is read back here for base_url().
    socklen_t len = sizeof addr;
    ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The settings are captured by value because the thread outlives the constructor's parameters.
    thread_ = std::thread([=, this] { serve(chunk, pause, stop_after); });
  }
  ~PacedPeer() {
    // The flag ends the serve loop, and the shutdown wakes an accept4 that no client ever reached.
    // Both must come before the join.
    done_ = true;
    ::shutdown(listener_.get(), SHUT_RDWR);
    thread_.join();
  }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void serve(std::size_t chunk, std::chrono::milliseconds pause, std::size_t stop_after) {
    UniqueFd conn(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!conn.valid()) return;
    std::string head;
    std::size_t body_length = 0, read_body = 0, total = 0;
    std::string buffer(chunk, '\0');
    while (!done_) {
      // The total counts header bytes as well as body bytes, so the limit applies to the request
      // as a whole.
      if (stop_after != 0 && total >= stop_after) {
        std::this_thread::sleep_for(50ms);  // holds the connection, reads nothing
        continue;
      }
      ssize_t n = ::recv(conn.get(), buffer.data(), buffer.size(), 0);
      if (n <= 0) return;
      total += static_cast<std::size_t>(n);
      // A zero length doubles as the sign that the header is not complete yet, since it may arrive
      // over several reads.
      if (body_length == 0) {
        head.append(buffer.data(), static_cast<std::size_t>(n));
        auto end = head.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        auto at = head.find("Content-Length: ");
        // 16 is the length of "Content-Length: ", and stoul stops at the carriage return after the
        // digits.
        body_length = std::stoul(head.substr(at + 16));
        // The read that completes the header may already carry body. With 300 bytes held and the
        // blank line at 196, the body has 300 - 200 = 100 bytes so far.
        read_body = head.size() - (end + 4);
      } else {
        read_body += static_cast<std::size_t>(n);
      }
      if (read_body >= body_length) {
        std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 15\r\nConnection: close\r\n\r\n{\"stored\":true}";
        ::send(conn.get(), reply.data(), reply.size(), MSG_NOSIGNAL);
        return;
      }
      std::this_thread::sleep_for(pause);
    }
  }

  UniqueFd listener_;
  int port_ = 0;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

class backend_upload_stall : public ::testing::Test {
 protected:
  backend::BackendFormRequest request_for(const std::string& base_url, std::size_t bytes) {
    auto path = dir.path() / "audio.wav";
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'a');
    backend::BackendFormRequest request;
    request.base_url = base_url;
    request.path = "/subtitles/jobs/j1/upload";
    request.payload.file.field_name = "audio";
    request.payload.file.file_name = "input_audio.wav";
    request.payload.file.file_path = path.string();
    // Short enough to keep the stall test quick, yet 25 times the 40 ms pause of the slow peer.
    request.upload_stall = 1s;
    return request;
  }
  tessaline::testing::TempDir dir;
};

TEST_F(backend_upload_stall, APeerThatStopsReadingFailsTheUpload) {
  // More than the socket buffers on both sides can take in.
  PacedPeer peer(64 * 1024, 0ms, 256 * 1024);
  auto started = std::chrono::steady_clock::now();
  // The file is 24 MiB and the peer takes about 256 KiB of it before it stops reading.
  auto result = backend::post_backend_form_data(request_for(peer.base_url(), 24 << 20));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Backend request failed: upload stalled, no data moved for 1 seconds");
  // A generous bound for a loaded machine that still shows the one-second limit ended the upload,
  // not some far longer timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
}

TEST_F(backend_upload_stall, ASlowPeerThatKeepsReadingFinishes) {
  // Each pause is shorter than the limit; the whole upload is longer.
  PacedPeer peer(64 * 1024, 40ms, 0);
  auto started = std::chrono::steady_clock::now();
  // 3 MiB in reads of at most 64 KiB takes at least 48 reads. The 47 pauses between them add up to
  // 1.88 s, well over the stall limit, so a limit on total time would fail here.
  auto result = backend::post_backend_form_data(request_for(peer.base_url(), 3 << 20));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, Json({{"stored", true}}));
  EXPECT_GT(std::chrono::steady_clock::now() - started, 1s);
}

}  // namespace
