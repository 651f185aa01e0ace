#pragma once
// One record on the command socket between the program and its web process
// extension (SOCK_SEQPACKET, so each record arrives whole or not at all):
// a 32-bit call number, a kind byte and the body, or, for a body too large to
// go inline, an empty body and one attached descriptor holding it. Header
// only: the extension module links nothing of ours.
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tessaline::shell {

// Program -> extension kinds; a request (extension -> program) has kind
// kRecordInvoke and the body "command\0arguments", or "command\0" and one
// attached sealed memory file holding the arguments.
inline constexpr char kRecordInvoke = 'i';
inline constexpr char kRecordJson = 'j';
inline constexpr char kRecordError = 'e';
inline constexpr char kRecordBinary = 'b';
// Call number 0; body "event\0payload JSON".
inline constexpr char kRecordEvent = 'v';
// Bodies above this travel in a sealed memory file.
inline constexpr std::size_t kMaxInlineRecord = 60 * 1024;
inline constexpr std::size_t kRecordHeader = 5;

struct SocketRecord {
  std::uint32_t call = 0;
  char kind = 0;
  std::string body;
  int fd = -1;  // attached descriptor, owned by the receiver
};

// Sends one record; false when the peer is gone or it could not be written
// (with `wait` false, also when the socket is full).
inline bool send_record(int socket, std::uint32_t call, char kind, std::string_view body, int attached = -1,
                        bool wait = true) {
  char header[kRecordHeader];
  std::memcpy(header, &call, sizeof call);
  header[4] = kind;
  iovec parts[2] = {{header, sizeof header}, {const_cast<char*>(body.data()), body.size()}};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = body.empty() ? 1 : 2;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (attached >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header_fd = CMSG_FIRSTHDR(&message);
    header_fd->cmsg_level = SOL_SOCKET;
    header_fd->cmsg_type = SCM_RIGHTS;
    header_fd->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header_fd), &attached, sizeof(int));
  }
  for (;;) {
    const ssize_t sent = sendmsg(socket, &message, MSG_NOSIGNAL | (wait ? 0 : MSG_DONTWAIT));
    if (sent >= 0) return static_cast<std::size_t>(sent) == sizeof header + body.size();
    if (errno != EINTR) return false;
  }
}

enum class ReceiveStatus { Record, Closed, Malformed, WouldBlock };

// Receives one record into `out`; a record larger than the buffer, shorter
// than its header or with more than one descriptor is Malformed (any
// descriptors it carried are closed). Without `wait`, WouldBlock when none
// is there yet.
inline ReceiveStatus receive_record(int socket, std::string& buffer, SocketRecord& out, bool wait = true) {
  buffer.resize(kRecordHeader + kMaxInlineRecord + 1);
  iovec part{buffer.data(), buffer.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got = 0;
  do {
    got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC | (wait ? 0 : MSG_DONTWAIT));
  } while (got < 0 && errno == EINTR);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReceiveStatus::WouldBlock;
  if (got <= 0) return ReceiveStatus::Closed;
  int fds = 0;
  out.fd = -1;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
      if (fds++ == 0)
        out.fd = fd;
      else
        close(fd);
    }
  }
  const bool truncated = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0;
  if (truncated || fds > 1 || static_cast<std::size_t>(got) < kRecordHeader) {
    if (out.fd >= 0) close(out.fd);
    out.fd = -1;
    return ReceiveStatus::Malformed;
  }
  std::memcpy(&out.call, buffer.data(), sizeof out.call);
  out.kind = buffer[4];
  out.body.assign(buffer.data() + kRecordHeader, static_cast<std::size_t>(got) - kRecordHeader);
  return ReceiveStatus::Record;
}

}  // namespace tessaline::shell
