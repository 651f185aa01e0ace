// The subtitle commands: building cues, translation text, and cue editing.
// Each command's body sits in the file of the stage it runs.
#include "lib/command_registry.hpp"
#include "subtitle_engine/align_to_count.hpp"
#include "subtitle_engine/cue_editing.hpp"
#include "subtitle_engine/segmentation.hpp"
#include "subtitle_engine/translation_segmentation.hpp"

namespace tessaline::engine {

void register_subtitle_commands(CommandRegistry& registry) {
  // Building cues and cutting or joining translated text.
  registry.add_task("build_subtitle_blocks_from_timed_tokens", build_subtitle_blocks_command);
  registry.add_task("segment_translation_text", segment_translation_text_command);
  registry.add_task("join_cue_texts", join_cue_texts_command);
  registry.add_task("align_text_to_count", align_text_to_count_command);
  register_cue_editing_commands(registry);
}

}  // namespace tessaline::engine
