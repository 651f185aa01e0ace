/*
 * Checks a link against a short list of schemes and passes it to GIO, replying with null or the
 * cause of the failure.
 */
#include "shell/plugins/opener_plugin.hpp"

#include <gio/gio.h>

#include "lib/command.hpp"

namespace tessaline::shell {

Result<void> check_openable(const std::string& url) {
  for (const char* prefix : {"https://", "http://", "mailto:", "tel:"}) {
    if (url.size() > std::string_view(prefix).size() && url.starts_with(prefix)) {
      // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and count as control
      // characters.
      for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return fail("Not allowed to open path " + url);
      return {};
    }
  }
  return fail("Not allowed to open path " + url);
}

bool OpenerPlugin::handle(PluginCall& call, PluginHost&) {
  if (call.command != "open") return false;
  Args args(call.full_name, call.args);
  auto path = args.required<std::string>("path");
  if (!path) return call.responder.send(Reply::error(path.error())), true;
  if (auto ok = check_openable(*path); !ok) return call.responder.send(Reply::error(ok.error())), true;
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(path->c_str(), nullptr, &error)) {
    // Copied before g_clear_error frees the message.
    std::string cause = error ? error->message : "unknown error";
    g_clear_error(&error);
    call.responder.send(Reply::error("Failed to open " + *path + ": " + cause));
    return true;
  }
  call.responder.send(Reply::null());
  return true;
}

}  // namespace tessaline::shell
