/*
 * Gives the program's own answers to the host seams: real GTK dialogs, and no overrides for
 * settings or website data.
 */
#include "shell/plugins/host_seams.hpp"

namespace tessaline::shell {

std::unique_ptr<DialogBackend> make_dialog_backend() { return make_gtk_dialog_backend(); }

void adjust_updater_settings(updater::UpdaterSettings&) {}

std::optional<std::string> settings_override() { return std::nullopt; }

bool keep_website_data_under_automation() { return false; }

}  // namespace tessaline::shell
