/*
 * Turns outcomes into Reply objects and delivers them at most once. Values and player errors are
 * serialised to JSON text when the reply is built, while a plain error keeps its raw message and a
 * binary body stays as bytes. The reply_from overloads map a Result onto these factories, and a
 * Responder hands the finished reply to its callback.
 */
#include "lib/reply.hpp"

namespace tessaline {

Json MpvCommandError::to_json() const {
  Json j = Json::object();
  j["code"] = code;
  j["message"] = message;
  return j;
}

Reply Reply::value(Json v) { return Reply(Kind::Value, v.dump()); }

Reply Reply::json_text(std::string text) { return Reply(Kind::Value, std::move(text)); }

// Four characters a byte cover three digits and a comma, and two more the brackets, so the text
// never regrows: bytes 0 and 255 reserve 10 and give [0,255].
Reply Reply::byte_array(const Bytes& bytes) {
  std::string text;
  text.reserve(bytes.size() * 4 + 2);
  text.push_back('[');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) text.push_back(',');
    text += std::to_string(bytes[i]);
  }
  text.push_back(']');
  return Reply(Kind::Value, std::move(text));
}

Reply Reply::binary(Bytes bytes) { return Reply(Kind::Binary, std::string(), std::move(bytes)); }

Reply Reply::error(std::string message) { return Reply(Kind::Error, std::move(message)); }

Reply Reply::mpv_error(MpvCommandError err) { return Reply(Kind::MpvError, err.to_json().dump()); }

Json Reply::error_json() const {
  // A player error was stored as serialised JSON and has to be parsed back; a plain message is
  // wrapped as a JSON string, even if it looks like JSON.
  if (kind_ == Kind::MpvError) return Json::parse(text_);
  return Json(text_);
}

Reply reply_from(Result<Json> result) {
  if (!result) return Reply::error(std::move(result).error());
  return Reply::value(std::move(result).value());
}

Reply reply_from(Result<void> result) {
  if (!result) return Reply::error(std::move(result).error());
  return Reply::null();
}

Responder::Responder(Deliver deliver) : state_(std::make_shared<State>()) { state_->deliver = std::move(deliver); }

void Responder::send(Reply reply) const {
  // The exchange tests and sets the flag in one step, so of two threads sending at once just one
  // sees false and delivers. The flag is set before the callback runs, so answered() may be true
  // while delivery is still under way.
  if (state_->sent.exchange(true)) return;
  state_->deliver(std::move(reply));
}

bool Responder::answered() const { return state_->sent.load(); }

}  // namespace tessaline
