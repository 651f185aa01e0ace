// get/set/remove of one preference entry; each holds the preferences lock for
// all of its file work, and the lock file beside the preferences against
// other processes (a read may repair the file, so reads take it too). No
// signed-in user is needed.
#include <variant>

#include "lib/command_registry.hpp"
#include "lib/file_io.hpp"
#include "lib/file_lock.hpp"
#include "lib/poison_lock.hpp"
#include "preferences/preferences_file.hpp"

namespace tessaline::preferences {
namespace {

PoisonableLock<std::monostate>& preferences_lock() {
  static PoisonableLock<std::monostate> lock;
  return lock;
}

template <class Work>
Outcome with_preferences(Work&& work) {
  Result<Json> result = [&]() -> Result<Json> {
    TL_TRY(auto guard, preferences_lock().lock("Failed to acquire preferences lock"));
    TL_TRY(std::filesystem::path path, preferences_path());
    auto file_lock = FileLock::acquire(lock_file_for(path));
    if (!file_lock) return fail("Failed to acquire preferences lock: " + os_error_text(file_lock.error()));
    TL_TRY(PreferencesMap map, read_preferences(path));
    return work(path, map);
  }();
  return result;
}

}  // namespace

void register_preferences_commands(CommandRegistry& registry) {
  registry.add_task("get_preference", [](CommandContext& ctx) -> Outcome {
    TL_TRY(std::string key, ctx.args().required<std::string>("key"));
    return with_preferences([&](const std::filesystem::path&, PreferencesMap& map) -> Result<Json> {
      auto it = map.find(key);
      return it == map.end() ? Json() : Json(it->second);
    });
  });
  registry.add_task("set_preference", [](CommandContext& ctx) -> Outcome {
    TL_TRY(std::string key, ctx.args().required<std::string>("key"));
    TL_TRY(std::string value, ctx.args().required<std::string>("value"));
    return with_preferences([&](const std::filesystem::path& path, PreferencesMap& map) -> Result<Json> {
      map.insert_or_assign(key, value);
      TL_CHECK(write_preferences(path, map));
      return Json();
    });
  });
  registry.add_task("remove_preference", [](CommandContext& ctx) -> Outcome {
    TL_TRY(std::string key, ctx.args().required<std::string>("key"));
    return with_preferences([&](const std::filesystem::path& path, PreferencesMap& map) -> Result<Json> {
      map.erase(key);
      TL_CHECK(write_preferences(path, map));
      return Json();
    });
  });
}

}  // namespace tessaline::preferences
