#pragma once
// The toolkit side of the dialogs. The program uses GTK's native file chooser
// and message dialogs; test hosts link a scripted backend instead (see
// dialog_backend_scripted.cpp), which the program never contains.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/plugins/dialog_options.hpp"
#include "updater/updater.hpp"

namespace tessaline::shell {

class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  // All three run on the main thread and answer once, possibly later.
  // `parent` is the toolkit window the dialog belongs to (may be null).
  virtual void choose_open(void* parent, const OpenOptions& options,
                           std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
  virtual void choose_save(void* parent, const SaveOptions& options,
                           std::function<void(std::optional<SaveChoice>)> done) = 0;
  virtual void show_message(void* parent, const MessageOptions& options, std::function<void(bool accepted)> done) = 0;
};

// Defined once per host: the program's GTK backend, or a test host's scripted one.
std::unique_ptr<DialogBackend> make_dialog_backend();
// Test hosts point the updater at their own feed, key and CA; the program leaves the settings as built.
void adjust_updater_settings(updater::UpdaterSettings& settings);

}  // namespace tessaline::shell
