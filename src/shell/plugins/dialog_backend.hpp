#pragma once
// The toolkit side of the dialogs: GTK's native file chooser and message
// dialogs in the program, a scripted stand-in in test hosts (host_seams.hpp).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/plugins/dialog_options.hpp"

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

std::unique_ptr<DialogBackend> make_gtk_dialog_backend();

}  // namespace tessaline::shell
