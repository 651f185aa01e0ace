#pragma once
// Admission of invocations. Plugin commands need a grant of the compiled
// capability; the program's own commands are admitted only from window
// "main" showing a page of our own origin.
#include <string>

#include "config/app_config.hpp"
#include "shell/caller.hpp"

namespace tessaline::shell {

inline constexpr const char* kMainWindow = "main";

// True when a grant of `capability` allows `full_name` ("plugin:m|c") for this caller.
bool plugin_command_admitted(const config::Capability& capability, const std::string& full_name, const Caller& caller);

// True when the caller may use the program's own commands.
bool program_command_admitted(const Caller& caller);

// "Command <name> not allowed by ACL"
std::string command_not_allowed(const std::string& name);

}  // namespace tessaline::shell
