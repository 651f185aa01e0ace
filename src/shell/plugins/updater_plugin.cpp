/*
 * Splits an update into two calls joined by a resource id: check stores the release it found, and
 * download_and_install looks it up again. Both do their slow work on a blocking worker and reply
 * from there. mutex_ guards the stored releases and is held only briefly, while a separate install
 * mutex is held for a whole install, so a check need not wait for a running download.
 */
#include "shell/plugins/updater_plugin.hpp"

#include <filesystem>

#include "config/app_config.hpp"
#include "lib/command.hpp"
#include "shell/plugins/host_seams.hpp"

namespace tessaline::shell {

updater::UpdaterSettings updater_settings_from(const config::AppConfig& config) {
  updater::UpdaterSettings s;
  s.current_version = config.version;
  // Missing or wrongly typed settings are skipped without an error, leaving the defaults in place.
  if (auto it = config.plugins.find("updater"); it != config.plugins.end() && it->is_object()) {
    if (auto e = it->find("endpoints"); e != it->end() && e->is_array())
      for (const auto& url : *e)
        if (url.is_string()) s.endpoints.push_back(url.get<std::string>());
    if (auto k = it->find("pubkey"); k != it->end() && k->is_string()) s.pubkey = k->get<std::string>();
  }
  std::error_code ec;
  // On Linux this link names the running executable, whose folder becomes the install target.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    s.target.program_dir = exe.parent_path();
    s.target.executable_name = exe.filename().string();
  }
  // Comes last so that a test host's values win over both the configuration and the detected
  // program folder.
  adjust_updater_settings(s);
  return s;
}

bool UpdaterPlugin::handle(PluginCall& call, PluginHost& host) {
  if (call.command == "check")
    check(call, host);
  else if (call.command == "download_and_install")
    download_and_install(call, host);
  else
    return false;
  return true;
}

void UpdaterPlugin::check(PluginCall& call, PluginHost& host) {
  auto settings = updater_settings_from(host.config());
  // The job uses this plugin's mutex and map, so the plugin must outlive it.
  host.app().runtime().spawn_blocking([this, settings, responder = call.responder] {
    auto found = updater::check(settings);
    if (!found) return responder.send(Reply::error(found.error()));
    // A successful check that finds no release replies null, which the page can tell from an
    // error.
    if (!found->has_value()) return responder.send(Reply::null());
    const auto& release = **found;
    std::uint32_t rid;
    {
      std::lock_guard lock(mutex_);
      // Ids start at 1 and go up with each find, so a second find gets 2 even if it is the same
      // release.
      rid = next_rid_++;
      releases_[rid] = release;
    }
    auto opt = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(); };
    responder.send(Reply::value(Json{{"rid", rid},
                                     {"version", release.version},
                                     {"currentVersion", settings.current_version},
                                     {"date", opt(release.pub_date)},
                                     {"body", opt(release.notes)},
                                     {"rawJson", release.raw}}));
  });
}

void UpdaterPlugin::download_and_install(PluginCall& call, PluginHost& host) {
  Args args(call.full_name, call.args);
  auto channel = args.required<std::uint32_t>("onEvent");
  if (!channel) return call.responder.send(Reply::error(channel.error()));
  auto rid = args.required<std::uint32_t>("rid");
  if (!rid) return call.responder.send(Reply::error(rid.error()));
  std::optional<updater::Release> release;
  {
    std::lock_guard lock(mutex_);
    // Copied out, not removed: the job needs no access to the map, and the same id can be used
    // again after a failed install.
    if (auto it = releases_.find(*rid); it != releases_.end()) release = it->second;
  }
  if (!release) return call.responder.send(Reply::error("resource id " + std::to_string(*rid) + " is invalid"));

  auto settings = updater_settings_from(host.config());
  AppHandle& app = host.app();
  host.app().runtime().spawn_blocking(
      [&app, settings, release = *release, id = *channel, responder = call.responder, install_mutex = install_mutex_] {
        std::lock_guard install_lock(*install_mutex);
        auto send = [&app, id](const char* event, Json data) {
          app.emit(kUpdaterDownloadEvent, Json{{"channel", id}, {"event", event}, {"data", std::move(data)}});
        };
        updater::DownloadEvents events{[&](std::optional<std::uint64_t> length) {
                                         // Without a known length the event carries an empty
                                         // object, so the page must not count on contentLength.
                                         send("Started", length ? Json{{"contentLength", *length}} : Json::object());
                                       },
                                       [&](std::size_t chunk) {
                                         send("Progress", Json{{"chunkLength", chunk}});
                                       }};
        auto installed = updater::download_and_install(settings, release, events);
        // Sent only on success and ahead of the reply; a failure shows up in the reply alone.
        if (installed) send("Finished", Json::object());
        responder.send(reply_from(std::move(installed)));
      });
}

}  // namespace tessaline::shell
