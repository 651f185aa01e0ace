// Test hosts only: dialogs answered from a script instead of a person. Linked
// into test programs, never into the shipped one, so nothing at run time can
// switch it on there.
//   TESSALINE_TEST_DIALOG_SCRIPT  a JSON array of answers, taken first to last:
//     {"open": [paths] | null}, {"save": path | null, "filter": index}, {"message": true | false}
//   TESSALINE_TEST_DIALOG_LOG     each request is appended as one JSON line
//   TESSALINE_TEST_UPDATER_ENDPOINT / _PUBKEY / _CA_FILE  the updater's feed, key and CA
//   TESSALINE_TEST_UPDATER_PROGRAM  the executable whose folder an update replaces (default: the running one)
//   TESSALINE_TEST_SETTINGS_FILE    answered as the interface's /settings.json (account, backend, website)
//   TESSALINE_TEST_KEEP_WEBSITE_DATA  set: an automation session keeps website data in the data folder
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

#include "shell/plugins/host_seams.hpp"

namespace tessaline::shell {
namespace {

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

class ScriptedDialogBackend : public DialogBackend {
 public:
  void choose_open(void*, const OpenOptions& options,
                   std::function<void(std::optional<std::vector<std::string>>)> done) override {
    Json answer = next("open", to_json(options));
    if (!answer.is_array()) return done(std::nullopt);
    done(answer.get<std::vector<std::string>>());
  }

  void choose_save(void*, const SaveOptions& options, std::function<void(std::optional<SaveChoice>)> done) override {
    Json step = next_step("save", to_json(options));
    if (!step.is_object() || !step["save"].is_string()) return done(std::nullopt);
    SaveChoice choice{step["save"].get<std::string>(), std::nullopt};
    if (step.contains("filter") && step["filter"].is_number_unsigned())
      choice.filter = step["filter"].get<std::size_t>();
    done(choice);
  }

  void show_message(void*, const MessageOptions& options, std::function<void(bool)> done) override {
    Json answer = next("message", to_json(options));
    done(answer.is_boolean() && answer.get<bool>());
  }

 private:
  Json next(const char* kind, const Json& request) {
    Json step = next_step(kind, request);
    return step.is_object() && step.contains(kind) ? step[kind] : Json();
  }

  // Logs the request and takes the first answer of the script.
  Json next_step(const char* kind, const Json& request) {
    std::lock_guard lock(mutex_);
    if (auto log = env("TESSALINE_TEST_DIALOG_LOG"))
      std::ofstream(*log, std::ios::app) << Json{{"dialog", kind}, {"options", request}}.dump() << "\n";
    auto path = env("TESSALINE_TEST_DIALOG_SCRIPT");
    if (!path) return Json();
    std::ifstream in(*path);
    std::stringstream text;
    text << in.rdbuf();
    Json script = Json::parse(text.str(), nullptr, false);
    if (!script.is_array() || script.empty()) return Json();
    Json step = script.front();
    script.erase(script.begin());
    std::ofstream(*path, std::ios::trunc) << script.dump();
    if (!step.contains(kind))
      std::cerr << "[dialog] scripted answer " << step.dump() << " does not answer " << kind << "\n";
    return step;
  }

  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<DialogBackend> make_dialog_backend() { return std::make_unique<ScriptedDialogBackend>(); }

void adjust_updater_settings(updater::UpdaterSettings& settings) {
  if (auto endpoint = env("TESSALINE_TEST_UPDATER_ENDPOINT")) settings.endpoints = {*endpoint};
  if (auto pubkey = env("TESSALINE_TEST_UPDATER_PUBKEY")) settings.pubkey = *pubkey;
  if (auto ca = env("TESSALINE_TEST_UPDATER_CA_FILE")) settings.ca_file = *ca;
  if (auto exe = env("TESSALINE_TEST_UPDATER_PROGRAM")) {
    std::filesystem::path p(*exe);
    settings.target = {p.parent_path(), p.filename().string()};
  }
}

std::optional<std::string> settings_override() {
  auto file = env("TESSALINE_TEST_SETTINGS_FILE");
  if (!file) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool keep_website_data_under_automation() { return env("TESSALINE_TEST_KEEP_WEBSITE_DATA").has_value(); }

}  // namespace tessaline::shell
