/*
 * Each call runs in two stages: its options are read and a backend dialog is started, then the
 * backend's callback sends the reply. The callback may run after the call has gone, so it copies
 * the responder and the values it needs, while a captured host or plugin is only referred to and
 * must outlive the open dialog. Picked paths join the scopes before the reply goes out, so the
 * page can use them as soon as it hears of them.
 */
#include "shell/plugins/dialog_plugin.hpp"

#include <filesystem>

#include "config/app_config.hpp"
#include "lib/command.hpp"

namespace tessaline::shell {
namespace {

void* main_window(PluginHost& host) {
  // With no window called "main" the backend gets a null parent.
  WindowOps* w = host.window("main");
  return w ? w->native_handle() : nullptr;
}

void allow_picked(PluginHost& host, const std::string& path) {
  host.fs_scope().allow_file(path);
  host.asset_scope().allow_file(path);
}

template <class T>
Result<T> read_options(const PluginCall& call) {
  Args args(call.full_name, call.args);
  TL_TRY(auto options, args.optional<T>("options"));
  // A call without options gets T's defaults, which for OpenOptions means picking a single path.
  return options.value_or(T{});
}

}  // namespace

bool DialogPlugin::handle(PluginCall& call, PluginHost& host) {
  if (call.command == "open")
    open(call, host);
  else if (call.command == "save")
    save(call, host);
  else if (call.command == "message" || call.command == "ask" || call.command == "confirm")
    message(call, host);
  else
    return false;
  // True means the command was recognised, not that it succeeded: bad options have been answered
  // with an error, and a dialog may still be open.
  return true;
}

void DialogPlugin::open(PluginCall& call, PluginHost& host) {
  auto options = read_options<OpenOptions>(call);
  if (!options) return call.responder.send(Reply::error(options.error()));
  bool multiple = options->multiple;
  Responder responder = call.responder;
  backend_->choose_open(main_window(host), *options,
                        [&host, responder, multiple](std::optional<std::vector<std::string>> paths) {
                          if (!paths || paths->empty()) return responder.send(Reply::null());
                          for (const auto& p : *paths) allow_picked(host, p);
                          // The reply's shape follows the request, not the number of picks: with
                          // multiple set, even one path comes back as an array.
                          if (multiple) return responder.send(Reply::value(Json(*paths)));
                          responder.send(Reply::value(Json(paths->front())));
                        });
}

void DialogPlugin::save(PluginCall& call, PluginHost& host) {
  auto options = read_options<SaveOptions>(call);
  if (!options) return call.responder.send(Reply::error(options.error()));
  Responder responder = call.responder;
  void* parent = main_window(host);
  // choice->filter is an index into this list, so the callback needs its own copy.
  auto filters = options->filters;
  backend_->choose_save(parent, *options, [this, &host, responder, parent, filters](std::optional<SaveChoice> choice) {
    if (!choice) return responder.send(Reply::null());
    // Typing "plan" under a filter whose first extension is "txt" gives "plan.txt". That differs
    // from the typed name, so an existing "plan.txt" leads to the second question below.
    std::string path = apply_filter_extension(choice->path, filters, choice->filter);
    auto finish = [&host, responder, path] {
      allow_picked(host, path);
      responder.send(Reply::value(Json(path)));
    };
    std::error_code ec;
    // The chooser confirmed overwriting the name as typed; a name we extended
    // may hit another existing file, which needs its own confirmation.
    if (path == choice->path || !std::filesystem::exists(path, ec)) return finish();
    MessageOptions confirm;
    confirm.title = host.config().product_name;
    confirm.message = "A file named \"" + std::filesystem::path(path).filename().string() +
                      "\" already exists. Do you want to replace it?";
    confirm.kind = MessageKind::Warning;
    confirm.buttons = MessageButtons::OkCancel;
    confirm.ok_label = "Replace";
    confirm.cancel_label = "Cancel";
    backend_->show_message(parent, confirm, [responder, finish](bool replace) {
      // Declining answers null, just like a cancelled chooser, and the path joins no scope.
      if (replace) return finish();
      responder.send(Reply::null());
    });
  });
}

void DialogPlugin::message(PluginCall& call, PluginHost& host) {
  auto options = read_message_options(call.full_name, call.command, call.args);
  if (!options) return call.responder.send(Reply::error(options.error()));
  if (!options->title) options->title = host.config().product_name;
  Responder responder = call.responder;
  // Worked out now because the callback does not keep the options: a one-button message replies
  // null, the others reply which button was chosen.
  bool answers = options->buttons != MessageButtons::Ok;
  backend_->show_message(main_window(host), *options, [responder, answers](bool accepted) {
    responder.send(answers ? Reply::value(Json(accepted)) : Reply::null());
  });
}

}  // namespace tessaline::shell
