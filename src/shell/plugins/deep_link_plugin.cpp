/*
 * Answers `get_current` with the stored links as a JSON array, or null when there are none; other
 * commands return false unanswered.
 */
#include "shell/plugins/deep_link_plugin.hpp"

namespace tessaline::shell {

bool DeepLinkPlugin::handle(PluginCall& call, PluginHost& host) {
  if (call.command != "get_current") return false;
  auto urls = host.deep_links().current();
  call.responder.send(urls.empty() ? Reply::null() : Reply::value(Json(urls)));
  return true;
}

}  // namespace tessaline::shell
