/*
 * Starts the invoke program as a child, feeds it standard input while draining both of its output
 * streams, and turns its wait status into one exit code. The two wrappers differ in how a command
 * gets in: one puts the name and arguments on the command line, the other writes JSON requests to
 * standard input, one to a line. The wait for output has no time limit of its own.
 */
#include "support/invoke_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tessaline::testing {

std::string invoke_path() { return TESSALINE_INVOKE_PATH; }

std::vector<Json> ProcessResult::lines() const {
  std::vector<Json> result;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) result.push_back(Json::parse(line));
  }
  return result;
}

ProcessResult run_invoke(const std::vector<std::string>& argv, const std::string& stdin_text,
                         const std::map<std::string, std::string>& env) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // The child must drop its spare pipe ends: while it held the write end of its own input pipe,
    // it would never see end of input.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> args;
    std::string path = invoke_path();
    args.push_back(path.data());
    std::vector<std::string> copy = argv;
    for (auto& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    execv(path.c_str(), args.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
    // from the parent.
    _exit(127);
  }
  // read reports end of file only once all writers have closed, so the parent gives up its copies
  // of the write ends.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);

  ProcessResult result;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  if (stdin_text.empty()) {
    close(in_fd);
    in_fd = -1;
  } else {
    // A blocking write larger than the pipe's free room would wait here while the child waits for
    // its own output to be drained.
    fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  bool out_open = true, err_open = true;
  char buffer[65536];
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    if (out_open) fds[n++] = {out_pipe[0], POLLIN, 0};
    if (err_open) fds[n++] = {err_pipe[0], POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    if (poll(fds, n, -1) < 0) break;
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_fd) {
        ssize_t w = write(in_fd, stdin_text.data() + written, stdin_text.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        if (w < 0 || written == stdin_text.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
      if (r <= 0) {
        if (fds[i].fd == out_pipe[0])
          out_open = false;
        else
          err_open = false;
        continue;
      }
      (fds[i].fd == out_pipe[0] ? result.out : result.err).append(buffer, static_cast<std::size_t>(r));
    }
  }
  if (in_fd >= 0) close(in_fd);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives 128 plus the signal number, so SIGKILL (9) reads as 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

ProcessResult invoke_once(const std::string& name, const Json& args, const std::map<std::string, std::string>& env) {
  return run_invoke({name, args.dump()}, "", env);
}

ProcessResult invoke_session(const std::vector<Json>& requests, const std::map<std::string, std::string>& env) {
  std::string input;
  for (const auto& r : requests) input += r.dump() + "\n";
  return run_invoke({"--session"}, input, env);
}

}  // namespace tessaline::testing
