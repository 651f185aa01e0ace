/*
 * Gives the VAD commands one registration entry point.
 */
#include "vad/collapse_command.hpp"

namespace tessaline::vad {

void register_vad_commands(CommandRegistry& registry) { vad::add_collapse_command(registry); }

}  // namespace tessaline::vad
