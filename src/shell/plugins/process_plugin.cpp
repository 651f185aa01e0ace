#include "shell/plugins/process_plugin.hpp"

namespace tessaline::shell {

bool ProcessPlugin::handle(PluginCall& call, PluginHost& host) {
  if (call.command != "restart") return false;
  call.responder.send(Reply::null());
  // After the reply has gone out, so the page is not left waiting on a call.
  host.post_to_main([&host] { host.request_restart(); });
  return true;
}

}  // namespace tessaline::shell
