/*
 * Checks the arguments on the calling thread, then leaves the write to a blocking worker, which
 * also sends the reply.
 */
#include "shell/plugins/fs_plugin.hpp"

#include "lib/command.hpp"
#include "shell/plugins/fs_commands.hpp"

namespace tessaline::shell {

bool FsPlugin::handle(PluginCall& call, PluginHost& host) {
  if (call.command != "write_text_file") return false;
  Args args(call.full_name, call.args);
  auto path = args.required<std::string>("path");
  if (!path) return call.responder.send(Reply::error(path.error())), true;
  auto contents = args.required<std::string>("contents");
  if (!contents) return call.responder.send(Reply::error(contents.error())), true;
  PathScope& scope = host.fs_scope();
  // The job can outlive this call, so it owns copies of the strings and responder; the scope is
  // held by reference and must outlive the job.
  host.app().runtime().spawn_blocking([&scope, responder = call.responder, path = *path, contents = *contents] {
    responder.send(reply_from(write_text_file(scope, path, contents)));
  });
  return true;
}

}  // namespace tessaline::shell
