#pragma once
// What differs between the program and its test hosts, decided at link time:
// program_seams.cpp is the program's answer; test programs link
// testing/test_host_seams.cpp ahead of the shell library instead, so the
// program itself has no switch that could turn the test behaviour on.
#include <memory>
#include <optional>
#include <string>

#include "shell/plugins/dialog_backend.hpp"
#include "updater/updater.hpp"

namespace tessaline::shell {

// The dialogs: GTK's in the program, scripted ones in test hosts.
std::unique_ptr<DialogBackend> make_dialog_backend();
// The program keeps the updater settings as built; test hosts point them at
// their own feed, key, CA and program folder.
void adjust_updater_settings(updater::UpdaterSettings& settings);
// The interface's /settings.json: the embedded build settings in the program;
// test and development hosts may answer a file of their own instead.
std::optional<std::string> settings_override();
// Automation sessions keep website data (the account session, the sign-in
// verifier) in memory in the program; a test host may keep it in its data
// folder, so a sign-in can outlive a closed program as it does for a user.
bool keep_website_data_under_automation();

}  // namespace tessaline::shell
