/*
 * Answers two groups of commands, one that acts on the caller's window and one that reads the
 * application's configuration. Window commands go through a table from command name to a small
 * function, so adding one means adding a row; the configuration queries are a plain chain of
 * comparisons. Both handlers follow one contract: an unknown command returns false with nothing
 * sent, and a known one sends a single reply and returns true. Neither class has fields, so the
 * call and the host supply what a command needs.
 */
#include "shell/core_plugins.hpp"

#include <functional>
#include <map>

#include "config/app_config.hpp"

namespace tessaline::shell {
namespace {

Json size_json(Size s) { return Json{{"width", s.width}, {"height", s.height}}; }

class WindowPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "window"; }

  bool handle(PluginCall& call, PluginHost& host) override {
    using Op = std::function<Reply(WindowOps&, const Json&)>;
    // Built on the first call and only read afterwards. Rows whose operation returns nothing use
    // the comma operator to run it and then yield a null reply.
    static const std::map<std::string, Op, std::less<>> ops = {
        {"minimize", [](WindowOps& w, const Json&) { return w.minimize(), Reply::null(); }},
        {"toggle_maximize", [](WindowOps& w, const Json&) { return w.toggle_maximize(), Reply::null(); }},
        {"internal_toggle_maximize", [](WindowOps& w, const Json&) { return w.toggle_maximize(), Reply::null(); }},
        {"close",
         [](WindowOps& w, const Json& args) {
           // {"confirmed": true} is the interface's answer to its close request.
           auto it = args.find("confirmed");
           // The type is tested before the value is read, since reading a string or number as bool
           // would throw. {"confirmed": 1} therefore counts as a plain close request.
           if (it != args.end() && it->is_boolean() && it->get<bool>())
             w.close_now();
           else
             w.request_close();
           // Null says the request was passed on, not that the window has closed: request_close
           // may leave the decision to the interface.
           return Reply::null();
         }},
        {"start_dragging", [](WindowOps& w, const Json&) { return w.start_dragging(), Reply::null(); }},
        {"set_fullscreen",
         [](WindowOps& w, const Json& args) {
           auto it = args.find("value");
           // A missing `value` and one of another type get the same error, and the window stays as
           // it was.
           if (it == args.end() || !it->is_boolean())
             return Reply::error("invalid args `value` for command `set_fullscreen`: expected a boolean");
           w.set_fullscreen(it->get<bool>());
           return Reply::null();
         }},
        {"is_maximized", [](WindowOps& w, const Json&) { return Reply::value(w.is_maximized()); }},
        {"is_minimized", [](WindowOps& w, const Json&) { return Reply::value(w.is_minimized()); }},
        {"is_fullscreen", [](WindowOps& w, const Json&) { return Reply::value(w.is_fullscreen()); }},
        {"is_visible", [](WindowOps& w, const Json&) { return Reply::value(w.is_visible()); }},
        {"is_focused", [](WindowOps& w, const Json&) { return Reply::value(w.is_focused()); }},
        {"is_decorated", [](WindowOps& w, const Json&) { return Reply::value(w.is_decorated()); }},
        {"is_resizable", [](WindowOps& w, const Json&) { return Reply::value(w.is_resizable()); }},
        {"is_maximizable", [](WindowOps& w, const Json&) { return Reply::value(w.is_maximizable()); }},
        {"is_minimizable", [](WindowOps& w, const Json&) { return Reply::value(w.is_minimizable()); }},
        {"is_closable", [](WindowOps& w, const Json&) { return Reply::value(w.is_closable()); }},
        {"is_enabled", [](WindowOps& w, const Json&) { return Reply::value(w.is_enabled()); }},
        {"title", [](WindowOps& w, const Json&) { return Reply::value(w.title()); }},
        {"inner_size", [](WindowOps& w, const Json&) { return Reply::value(size_json(w.inner_size())); }},
        {"outer_size", [](WindowOps& w, const Json&) { return Reply::value(size_json(w.outer_size())); }},
        {"scale_factor", [](WindowOps& w, const Json&) { return Reply::value(w.scale_factor()); }},
    };
    auto op = ops.find(call.command);
    // Tested before the window lookup, so an unknown command is declined even when the caller has
    // no window.
    if (op == ops.end()) return false;
    // The target comes from the caller's identity and not from the arguments, so a page cannot
    // name another window to act on.
    WindowOps* window = host.window(call.caller.window);
    if (window == nullptr) {
      call.responder.send(Reply::error("window not found"));
      return true;
    }
    call.responder.send(op->second(*window, call.args));
    return true;
  }
};

class AppPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "app"; }

  bool handle(PluginCall& call, PluginHost& host) override {
    const config::AppConfig& c = host.config();
    if (call.command == "name")
      call.responder.send(Reply::value(c.package.name));
    else if (call.command == "version")
      call.responder.send(Reply::value(c.package.version));
    else if (call.command == "identifier")
      call.responder.send(Reply::value(c.identifier));
    else
      return false;
    return true;
  }
};

}  // namespace

std::unique_ptr<Plugin> make_window_plugin() { return std::make_unique<WindowPlugin>(); }
std::unique_ptr<Plugin> make_app_plugin() { return std::make_unique<AppPlugin>(); }

}  // namespace tessaline::shell
