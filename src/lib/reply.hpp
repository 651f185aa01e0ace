#pragma once
// What a command answers: a JSON value, a raw binary body, a plain error
// message, or the player's {code, message} error.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "lib/json.hpp"
#include "lib/json_read.hpp"
#include "lib/result.hpp"

namespace tessaline {

struct MpvCommandError {
  std::string code;
  std::string message;
  Json to_json() const;
};

class Reply {
 public:
  enum class Kind { Value, Binary, Error, MpvError };

  static Reply value(Json v);
  // A value already written as compact JSON text (JsonWriter).
  static Reply json_text(std::string text);
  // A byte array travels as a JSON array of numbers.
  static Reply byte_array(const Bytes& bytes);
  // A raw body the interface receives as an array buffer.
  static Reply binary(Bytes bytes);
  static Reply error(std::string message);
  static Reply mpv_error(MpvCommandError err);
  static Reply null() { return value(Json()); }

  Kind kind() const { return kind_; }
  bool is_error() const { return kind_ == Kind::Error || kind_ == Kind::MpvError; }
  // Compact JSON text of a Value reply.
  const std::string& json_text() const { return text_; }
  // The error message (Error) or the JSON text of the player error (MpvError).
  const std::string& error_text() const { return text_; }
  // The error as JSON: a string, or {code, message}.
  Json error_json() const;
  const Bytes& binary_body() const { return bytes_; }
  Bytes take_binary_body() { return std::move(bytes_); }

 private:
  Reply(Kind kind, std::string text, Bytes bytes = {})
      : kind_(kind), text_(std::move(text)), bytes_(std::move(bytes)) {}
  Kind kind_;
  std::string text_;
  Bytes bytes_;
};

// Replies a Result<Json>: its value, or its error message.
Reply reply_from(Result<Json> result);
Reply reply_from(Result<void> result);  // null on success

// The one-shot reply channel of one invocation. Copies share the channel;
// the first send is delivered and any later one is dropped.
class Responder {
 public:
  using Deliver = std::function<void(Reply)>;
  explicit Responder(Deliver deliver);
  void send(Reply reply) const;
  bool answered() const;

 private:
  struct State {
    Deliver deliver;
    std::atomic<bool> sent{false};
  };
  std::shared_ptr<State> state_;
};

}  // namespace tessaline
