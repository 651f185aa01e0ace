// The subtitle commands: building cues, translation text, and cue editing.
// Each command's body sits in the file of the stage it runs.
#include "lib/command_registry.hpp"
#include "subtitle_engine/cue_editing.hpp"

namespace tessaline {

void register_subtitle_commands(CommandRegistry& registry) {
  (void)registry;
  register_cue_editing_commands(registry);
}

}  // namespace tessaline
