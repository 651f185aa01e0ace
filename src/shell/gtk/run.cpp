// Process start: the managed states, the plugins, the dispatcher, the
// configuration (built on its own thread), then the GTK event loop.
#include "shell/run.hpp"

#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/app_config.hpp"
#include "lib/dispatcher.hpp"
#include "media/ffmpeg_init.hpp"
#include "media/interface_files.hpp"
#include "shell/asset_service.hpp"
#include "shell/core_plugins.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/shell_app.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/sealed_memory_file.hpp"
#include "shell/start_trace.hpp"

namespace tessaline::shell {
namespace {

constexpr int kStartFailure = gtk::kStartFailureStatus;
constexpr std::size_t kConfigStack = 8388608;

struct ConfigJob {
  std::optional<Result<config::AppConfig>> result;
};

void* build_config(void* arg) {
  auto* job = static_cast<ConfigJob*>(arg);
  try {
    job->result.emplace(config::build_app_config(config::embedded_assets()));
  } catch (...) {
    job->result.reset();
  }
  return nullptr;
}

// Builds the configuration on a thread of its own with an 8 MiB stack.
// Exits the process (status 101) on failure, as a failed start must.
config::AppConfig assemble_config() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kConfigStack);
  pthread_t thread;
  ConfigJob job;
  int rc = pthread_create(&thread, &attr, build_config, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    std::exit(kStartFailure);
  }
  pthread_setname_np(thread, "context-builder");
  pthread_join(thread, nullptr);
  if (!job.result || !job.result->ok()) {
    std::fprintf(stderr, "[shell] the generated context panicked during its creation%s%s\n", job.result ? ": " : "",
                 job.result ? job.result->error().c_str() : "");
    std::exit(kStartFailure);
  }
  return std::move(*job.result).value();
}

// The media commands read the interface's own files (its sound effects) from
// the embedded table, as the page is served them.
Result<UniqueFd> open_interface_file(std::string_view path) {
  // Only the file of that name: the page's fallback to /index.html is no sound.
  const AssetService assets(config::embedded_assets());
  const config::EmbeddedAsset* entry = assets.lookup(path);
  if (entry == nullptr || entry->path != path) return fail("No such interface file: " + std::string(path));
  TL_TRY(ServedAsset asset, assets.serve(path));
  TL_TRY(std::unique_ptr<UniqueFd> file, sealed_memory_file(asset.body));
  return std::move(*file);
}

}  // namespace

int run(int argc, char** argv, const RunOptions& options) {
  start_trace("main entered");
  if (!media::initialize_ffmpeg()) {
    std::fprintf(stderr, "%s\n", media::kFfmpegInitFailed);
    return kStartFailure;
  }
  start_trace("FFmpeg initialised");
  media::set_interface_file_opener(open_interface_file);
  // The webview may be handed to WebKitWebDriver only when asked to on the command line.
  const bool automation = argc > 1 && std::strcmp(argv[1], "--automation") == 0;
  std::vector<char*> args(argv, argv + argc);
  if (automation) args.erase(args.begin() + 1);

  // The plugins, in their fixed order (the single-instance guard is the GTK application itself).
  PluginRegistry plugins;
  plugins.add(make_window_plugin());
  plugins.add(make_app_plugin());
  register_shell_plugins(plugins);

  // The user state, the runtime and the event road; the dispatcher makes the subsystems' states.
  auto events = std::make_shared<gtk::EventTarget>();
  AppHandle app([events](const std::string& event, const Json& payload) {
    // Over the page's socket when open, so events keep their order with replies.
    if (events->send_over_socket(event, payload)) return;
    gtk::run_on_main([events, event, payload] { gtk::ShellApp::deliver_event(*events, event, payload); });
  });
  start_trace("plugins registered");
  Dispatcher dispatcher(app);
  start_trace("subsystem states made");

  config::AppConfig config = assemble_config();
  start_trace("configuration built");

  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "error while running the application: cannot open the display\n");
    return kStartFailure;
  }
  start_trace("GTK initialised");
  gtk::ShellApp shell(std::move(config), app, dispatcher, plugins, events, automation);
  if (options.configure_router) options.configure_router(shell.router(), app);
  // The program's path as started: once an update has swapped the program
  // folder, /proc/self/exe names the replaced (deleted) file.
  std::error_code exe_error;
  const std::string program = std::filesystem::read_symlink("/proc/self/exe", exe_error).string();
  start_trace("shell made");
  int status = shell.run_loop(static_cast<int>(args.size()), args.data());

  if (shell.restart_requested()) {
    std::vector<char*> again(argv, argv + argc);
    again.push_back(nullptr);
    execv(program.empty() ? "/proc/self/exe" : program.c_str(), again.data());
    std::fprintf(stderr, "[shell] restart failed: %s\n", std::strerror(errno));
  }
  return status;
}

}  // namespace tessaline::shell
