#pragma once
// Calls a command in-process and waits for its one reply.
#include <future>
#include <memory>
#include <string>

#include "lib/dispatcher.hpp"

namespace tessaline::testing {

inline Reply call(Dispatcher& dispatcher, const std::string& name, const Json& args = Json::object()) {
  auto promise = std::make_shared<std::promise<Reply>>();
  auto future = promise->get_future();
  dispatcher.invoke(
      {name, args.dump(), Responder([promise = std::move(promise)](Reply r) { promise->set_value(std::move(r)); })});
  // As long as the command takes: a loaded machine stretches a long job past
  // any fixed wait, and a command that truly hangs meets the test's own time
  // limit in CTest. The responder holds the only promise, so a command that
  // drops it unanswered breaks the promise and get() throws.
  return future.get();
}

// The reply's JSON value, or the error (a string or {code,message}) under "error".
inline Json reply_json(const Reply& reply) {
  if (reply.kind() == Reply::Kind::Value) return Json::parse(reply.json_text());
  if (reply.is_error()) return Json{{"error", reply.error_json()}};
  return Json{{"binary", reply.binary_body().size()}};
}

inline Json call_json(Dispatcher& dispatcher, const std::string& name, const Json& args = Json::object()) {
  return reply_json(call(dispatcher, name, args));
}

}  // namespace tessaline::testing
