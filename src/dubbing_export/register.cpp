/*
 * Joins this folder's commands to the registry through a single entry point.
 */
#include "dubbing_export/export_command.hpp"

namespace tessaline::dubbing_export {

void register_dubbing_export_commands(CommandRegistry& registry) { dubbing_export::add_export_command(registry); }

}  // namespace tessaline::dubbing_export
