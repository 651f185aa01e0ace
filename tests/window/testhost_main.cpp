// The program with a few extra commands that only tests need: replies of
// every kind, an event sent from a worker thread, and window properties set
// through GTK behind the shell's back. Built for tests only.
#include <gtk/gtk.h>

#include <cstdint>

#include "lib/command.hpp"
#include "shell/gtk/main_thread.hpp"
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

// {"decorated", "resizable", "deletable", "sensitive": bool, "dialog": bool}
// applied to every top-level window of the program, on the main thread.
void set_window_properties(const Json& args, const Responder& responder) {
  shell::gtk::run_on_main([args, responder] {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
      GtkWindow* window = GTK_WINDOW(item->data);
      if (!GTK_IS_APPLICATION_WINDOW(window)) continue;
      if (args.contains("decorated")) gtk_window_set_decorated(window, args["decorated"].get<bool>());
      if (args.contains("resizable")) gtk_window_set_resizable(window, args["resizable"].get<bool>());
      if (args.contains("deletable")) gtk_window_set_deletable(window, args["deletable"].get<bool>());
      if (args.contains("sensitive")) gtk_widget_set_sensitive(GTK_WIDGET(window), args["sensitive"].get<bool>());
      if (args.contains("dialog")) {
        gtk_window_set_type_hint(
            window, args["dialog"].get<bool>() ? GDK_WINDOW_TYPE_HINT_DIALOG : GDK_WINDOW_TYPE_HINT_NORMAL);
      }
    }
    g_list_free(windows);
    responder.send(Reply::null());
  });
}

bool test_command(Invocation& inv, AppHandle& app) {
  const std::string& name = inv.name;
  if (name == "test_set_window_properties") {
    auto args = parse(inv.args_json);
    if (!args) {
      inv.responder.send(Reply::error(args.error()));
    } else {
      set_window_properties(*args, inv.responder);
    }
    return true;
  }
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
