#pragma once
// The pieces a command handler works with: its arguments, its context, and
// what it returns (a reply now, or a reply that a blocking job will send).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/app_handle.hpp"
#include "lib/json_read.hpp"
#include "lib/reply.hpp"

namespace tessaline {

// A string argument read without copying its text: a view into the parsed
// arguments, which it keeps alive, or its own copy when they were read as a
// document. For texts of many megabytes that a job reads once.
class TextArgument {
 public:
  std::string_view view() const { return owned_ ? std::string_view(*owned_) : view_; }

 private:
  friend class Args;
  std::string_view view_;
  std::optional<ParsedJson> keep_;
  std::shared_ptr<const std::string> owned_;
};

// The invocation's argument object, read key by key with the argument errors
// "invalid args `key` for command `name`: <reason>".
class Args {
 public:
  Args(std::string command, Json object);
  // Read straight from the parser's tape; no document tree is built.
  Args(std::string command, ParsedJson parsed);

  template <class T>
  Result<T> required(std::string_view key) const {
    if (fast_) {
      auto found = fast_->root().find(key);
      if (!found) return fail(missing(key));
      return checked(key, read_json<T>(*found));
    }
    auto it = object_.find(key);
    if (it == object_.end()) return fail(missing(key));
    return checked(key, read_json<T>(*it));
  }

  template <class T>
  Result<std::optional<T>> optional(std::string_view key) const {
    if (fast_) {
      auto found = fast_->root().find(key);
      if (!found) return std::optional<T>{};
      return checked(key, read_json<std::optional<T>>(*found));
    }
    auto it = object_.find(key);
    if (it == object_.end()) return std::optional<T>{};
    return checked(key, read_json<std::optional<T>>(*it));
  }

  // As required<std::string>, with the same messages, without the copy.
  Result<TextArgument> required_text(std::string_view key) const;

  const std::string& command() const { return command_; }
  // The argument object as read from the parser's tape, when it was read fast.
  std::optional<JsonView> fast_root() const { return fast_ ? std::optional<JsonView>(fast_->root()) : std::nullopt; }
  // The arguments as a document, made on first use when they were read fast.
  const Json& raw() const;

 private:
  std::string error(std::string_view key, const std::string& reason) const;
  std::string missing(std::string_view key) const {
    return error(key, "command " + command_ + " missing required key " + std::string(key));
  }
  template <class T>
  Result<T> checked(std::string_view key, Result<T> value) const {
    if (!value) return fail(error(key, value.error()));
    return value;
  }
  std::string command_;
  mutable Json object_;
  std::optional<ParsedJson> fast_;
  mutable bool materialized_ = true;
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
