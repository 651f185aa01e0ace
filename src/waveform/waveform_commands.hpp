/*
 * Declares where a media item's waveform lives and how the waveform commands join the registry.
 */
#pragma once
#include <filesystem>
#include <string>

#include "lib/command_registry.hpp"
#include "lib/result.hpp"

namespace tessaline::waveform {

// <artifacts>/<project_id>/waveforms/<media_id>.tlwv; creates the folder.
Result<std::filesystem::path> waveform_path(const std::string& user_id, const std::string& project_id,
                                            const std::string& media_id);

// Command names are bound here, apart from the handlers that serve them.
void add_waveform_commands(CommandRegistry& registry);

}  // namespace tessaline::waveform
