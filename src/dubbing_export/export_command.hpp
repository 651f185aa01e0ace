/*
 * Declares the hook that makes the dub export callable by name.
 */
#pragma once
#include "lib/command_registry.hpp"

namespace tessaline::dubbing_export {

void add_export_command(CommandRegistry& registry);

}  // namespace tessaline::dubbing_export
