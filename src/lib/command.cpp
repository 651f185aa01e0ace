/*
 * Reads a command's arguments from either a document or the parser's own form, and moves long jobs
 * off the calling thread. When fast_ is set, lookups go to the parsed form and a document is built
 * only if raw asks for it. A blocking job carries its own responder, so its answer does not depend
 * on the handler still running.
 */
#include "lib/command.hpp"

namespace tessaline {

Args::Args(std::string command, Json object) : command_(std::move(command)), object_(std::move(object)) {
  // Anything but an object becomes an empty one, so required keys are reported as missing.
  if (!object_.is_object()) object_ = Json::object();
}

Args::Args(std::string command, ParsedJson parsed) : command_(std::move(command)), object_(Json::object()) {
  if (parsed.root().is_object()) {
    fast_ = std::move(parsed);
    materialized_ = false;
  }
}

const Json& Args::raw() const {
  if (!materialized_) {
    object_ = fast_->root().to_json();
    materialized_ = true;
  }
  return object_;
}

Result<TextArgument> Args::required_text(std::string_view key) const {
  TextArgument out;
  if (fast_) {
    auto found = fast_->root().find(key);
    if (found && found->kind() == JsonView::Kind::String) {
      out.view_ = found->string();
      // The copy of fast_ keeps the viewed text alive after these Args are gone.
      out.keep_ = fast_;
      return out;
    }
  }
  // Reached for documents, and also for a missing or non-string key, so that required produces the
  // usual error text.
  TL_TRY(std::string text, required<std::string>(key));
  out.owned_ = std::make_shared<const std::string>(std::move(text));
  return out;
}

std::string Args::error(std::string_view key, const std::string& reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason;
}

Deferred CommandContext::run_blocking_job(std::string label, std::function<Reply()> job) {
  auto id = app_.runtime().next_task_id();
  app_.runtime().spawn_blocking([label = std::move(label), job = std::move(job), responder = responder_, id] {
    try {
      // An exception thrown by the job is caught below and sent as an error reply, so the caller
      // still gets an answer.
      responder.send(job());
    } catch (...) {
      auto message = current_exception_message();
      responder.send(Reply::error(label + " task panicked: " + describe_panic(id, message.get())));
    }
  });
  return Deferred{};
}

}  // namespace tessaline
