#include "lib/dispatcher.hpp"

#include "lib/json_text.hpp"

namespace tessaline {
namespace {

// The fast reader takes every text it can; whatever it refuses goes through
// the document tree, which gives the one set of messages and limits.
Result<Args> read_args(const std::string& name, std::string& text) {
  if (!text.empty()) {
    if (auto parsed = ParsedJson::parse_in_place(text)) return Args(name, std::move(*parsed));
  }
  TL_TRY(Json parsed, parse_command_arguments(text));
  return Args(name, std::move(parsed));
}

}  // namespace

std::string command_not_found(const std::string& name) { return "Command " + name + " not found"; }

Dispatcher::Dispatcher(AppHandle& app, CommandRegistry registry) : app_(app), registry_(std::move(registry)) {
  app_.states().make(registry_.states());
}

bool Dispatcher::dispatch_command(Invocation& invocation) {
  const CommandRegistry::Entry* entry = registry_.find(invocation.name);
  if (entry == nullptr) return false;

  if (entry->inline_handler) {
    // The same guard as a task: a throwing handler answers with an error.
    try {
      auto args = read_args(invocation.name, invocation.args_json);
      if (!args) {
        invocation.responder.send(Reply::error(args.error()));
        return true;
      }
      invocation.responder.send(entry->inline_handler(std::move(args).value(), app_));
    } catch (...) {
      auto message = current_exception_message();
      invocation.responder.send(Reply::error(
          invocation.name + " task panicked: " + describe_panic(app_.runtime().next_task_id(), message.get())));
    }
    return true;
  }

  // The calling thread is the window's: hand over without reading anything.
  auto task_id = app_.runtime().next_task_id();
  app_.runtime().spawn([&app = app_, handler = entry->task_handler, task_id, name = std::move(invocation.name),
                        text = std::move(invocation.args_json), responder = invocation.responder]() mutable {
    try {
      auto args = read_args(name, text);
      text.clear();
      text.shrink_to_fit();
      if (!args) {
        responder.send(Reply::error(args.error()));
        return;
      }
      CommandContext context(std::move(args).value(), app, responder);
      Outcome outcome = handler(context);
      if (outcome.reply()) responder.send(std::move(*outcome.reply()));
    } catch (...) {
      auto message = current_exception_message();
      responder.send(Reply::error(name + " task panicked: " + describe_panic(task_id, message.get())));
    }
  });
  return true;
}

void Dispatcher::invoke(Invocation invocation) {
  if (!dispatch_command(invocation)) invocation.responder.send(Reply::error(command_not_found(invocation.name)));
}

}  // namespace tessaline
