// The program with a few extra commands that only tests need: replies of
// every kind and an event sent from a worker thread. Built for tests only.
#include <cstdint>

#include "lib/command.hpp"
#include "shell/run.hpp"

using namespace tessaline;

namespace {

Result<Json> parse(const std::string& text) {
  Json args = Json::parse(text.empty() ? "{}" : text, nullptr, false);
  if (args.is_discarded() || !args.is_object()) return fail("bad test arguments");
  return args;
}

Bytes pattern(std::size_t size) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i % 251);
  return out;
}

bool test_command(Invocation& inv, AppHandle& app) {
  const std::string& name = inv.name;
  if (name != "test_binary_reply" && name != "test_byte_array" && name != "test_emit_from_worker" &&
      name != "test_mpv_error")
    return false;
  // Answered from a worker thread, like every task command.
  app.runtime().spawn([&app, name, text = inv.args_json, responder = inv.responder] {
    auto args = parse(text);
    if (!args) return responder.send(Reply::error(args.error()));
    if (name == "test_binary_reply") return responder.send(Reply::binary(pattern(args->value("size", 0u))));
    if (name == "test_byte_array") return responder.send(Reply::byte_array(pattern(args->value("size", 0u))));
    if (name == "test_mpv_error") return responder.send(Reply::mpv_error({"not_initialized", "player missing"}));
    app.emit(args->value("event", std::string("test://worker")), (*args)["payload"]);
    responder.send(Reply::null());
  });
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  shell::RunOptions options;
  options.configure_router = [](shell::CommandRouter& router, AppHandle& app) {
    router.set_extra_commands([&app](Invocation& inv) { return test_command(inv, app); });
  };
  return shell::run(argc, argv, options);
}
