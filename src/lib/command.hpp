#pragma once
// The pieces a command handler works with: its arguments, its context, and
// what it returns (a reply now, or a reply that a blocking job will send).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/app_handle.hpp"
#include "lib/json_read.hpp"
#include "lib/reply.hpp"

namespace tessaline {

// The invocation's argument object, read key by key with the argument errors
// "invalid args `key` for command `name`: <reason>".
class Args {
 public:
  Args(std::string command, Json object);

  template <class T>
  Result<T> required(std::string_view key) const {
    auto it = object_.find(key);
    if (it == object_.end())
      return fail(error(key, "command " + command_ + " missing required key " + std::string(key)));
    auto value = read_json<T>(*it);
    if (!value) return fail(error(key, value.error()));
    return std::move(value).value();
  }

  template <class T>
  Result<std::optional<T>> optional(std::string_view key) const {
    auto it = object_.find(key);
    if (it == object_.end()) return std::optional<T>{};
    auto value = read_json<std::optional<T>>(*it);
    if (!value) return fail(error(key, value.error()));
    return std::move(value).value();
  }

  const std::string& command() const { return command_; }
  const Json& raw() const { return object_; }

 private:
  std::string error(std::string_view key, const std::string& reason) const;
  std::string command_;
  Json object_;
};

class CommandContext;

// Proof that a blocking job has taken over the reply.
class Deferred {
 private:
  Deferred() = default;
  friend class CommandContext;
};

// What a task handler returns: its reply, or Deferred.
class Outcome {
 public:
  Outcome(Reply reply) : reply_(std::move(reply)) {}
  Outcome(Deferred) {}
  Outcome(Result<Json> result) : reply_(reply_from(std::move(result))) {}
  Outcome(Result<void> result) : reply_(reply_from(std::move(result))) {}
  template <class G>
  Outcome(Unexpected<G> err) : reply_(Reply::error(std::move(err.error))) {}

  std::optional<Reply>& reply() { return reply_; }

 private:
  std::optional<Reply> reply_;
};

class CommandContext {
 public:
  CommandContext(Args args, AppHandle& app, Responder responder)
      : args_(std::move(args)), app_(app), responder_(std::move(responder)) {}

  const std::string& command() const { return args_.command(); }
  const Args& args() const { return args_; }
  AppHandle& app() { return app_; }

  // Runs `job` as one job on the blocking pool; its reply answers the call.
  // A job that throws answers "<label> task panicked: task <id> panicked with message \"...\"".
  Deferred run_blocking_job(std::string label, std::function<Reply()> job);

 private:
  Args args_;
  AppHandle& app_;
  Responder responder_;
};

using InlineHandler = std::function<Reply(const Args&, AppHandle&)>;
using TaskHandler = std::function<Outcome(CommandContext&)>;

}  // namespace tessaline
