// The development program of `make run`: the program's own dialogs and
// updater, but /settings.json may come from the file named in
// TESSALINE_DEV_SETTINGS_FILE, so the program talks to the development
// server. Linked only into tessaline-dev, which is never installed.
#include <cstdlib>

#include "lib/file_io.hpp"
#include "shell/plugins/host_seams.hpp"

namespace tessaline::shell {

std::unique_ptr<DialogBackend> make_dialog_backend() { return make_gtk_dialog_backend(); }

void adjust_updater_settings(updater::UpdaterSettings&) {}

std::optional<std::string> settings_override() {
  const char* file = std::getenv("TESSALINE_DEV_SETTINGS_FILE");
  if (!file || !*file) return std::nullopt;
  auto text = read_file_bytes(file);
  if (!text) return std::nullopt;
  return std::move(text).value();
}

bool keep_website_data_under_automation() { return false; }

}  // namespace tessaline::shell
