/*
 * Hands the registry on to add_waveform_commands, which binds the waveform commands.
 */
#include "waveform/waveform_commands.hpp"

namespace tessaline::waveform {

void register_waveform_commands(CommandRegistry& registry) { waveform::add_waveform_commands(registry); }

}  // namespace tessaline::waveform
