/*
 * Loads and saves a flat map of strings as JSON text, and repairs the file on the way when it
 * cannot be read as such. A read tries the strict reader first; if that refuses, the lenient one
 * salvages what it can, the old text is backed up, and the repaired map is written back before it
 * is returned. A read can therefore write, so callers need the same exclusion for reading as for
 * writing. Failures come back as results with a worded cause.
 */
#include "preferences/preferences_file.hpp"

#include <chrono>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#include "filesystem_layout/user_dirs.hpp"
#include "lib/app_dirs.hpp"
#include "lib/file_io.hpp"
#include "lib/json_text.hpp"
#include "lib/utf8_text.hpp"

namespace tessaline::preferences {
namespace {

// The object as a map, when every member value is a string.
std::optional<PreferencesMap> string_members(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  PreferencesMap map;
  for (const auto& [key, member] : value.items()) {
    // One member of another type rejects the whole object, so {"a":"1","b":2} yields nothing, not
    // a map with only "a".
    if (!member.is_string()) return std::nullopt;
    map[key] = member.get<std::string>();
  }
  return map;
}

bool starts_with_bom(const std::string& text) { return text.starts_with("\xEF\xBB\xBF"); }

// The whole text is one object of strings, with only JSON white space around it.
std::optional<PreferencesMap> read_strict(const std::string& text) {
  if (starts_with_bom(text)) return std::nullopt;
  auto value = parse_json_text(text);
  if (!value) return std::nullopt;
  return string_members(*value);
}

// One object of strings at the start of the text; whatever follows is ignored.
std::optional<PreferencesMap> read_lenient(const std::string& text) {
  if (starts_with_bom(text)) return std::nullopt;
  // These four characters are JSON's own white space. Checking for '{' here turns away arrays,
  // numbers and plain text before a parse is tried.
  std::size_t start = text.find_first_not_of(" \t\n\r");
  if (start == std::string::npos || text[start] != '{') return std::nullopt;
  // Text that fails the depth check never reaches the parser below.
  if (!check_json_depth(text)) return std::nullopt;
  std::istringstream in(text);
  Json value;
  try {
    in >> value;  // reads one value and stops after it
  } catch (const Json::exception&) {
    return std::nullopt;
  }
  return string_members(value);
}

}  // namespace

Result<std::filesystem::path> preferences_path() {
  TL_TRY(std::filesystem::path base, app_data_dir());
  TL_TRY(std::filesystem::path folder, filesystem_layout::create_folder(base, "Failed to create app data dir: "));
  return folder / "preferences.json";
}

Result<void> backup_corrupt_preferences(const std::filesystem::path& path, const std::string& text) {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // A negative count would put a minus sign into the backup's name, so a clock before the epoch
  // ends the repair with an error.
  if (since_epoch.count() < 0) return fail("Failed to get time for backup: the system clock is set before 1970");
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  std::filesystem::path backup = path;
  // Only the last extension is replaced: at second 1700000000, preferences.json gives
  // preferences.corrupt-1700000000.json in the same folder.
  backup.replace_extension("corrupt-" + std::to_string(seconds) + ".json");
  auto written = write_file_durably(backup, text);
  if (!written) {
    return fail("Failed to back up corrupted preferences to " + backup.string() + ": " +
                os_error_text(written.error()));
  }
  return {};
}

Result<void> write_preferences(const std::filesystem::path& path, const PreferencesMap& map) {
  std::string text;
  try {
    // Members in key order, so the file reads the same whatever the map's order.
    std::map<std::string_view, std::string_view> sorted(map.begin(), map.end());
    // Starting from an object makes an empty map "{}"; a default Json would be written as null,
    // which the next read would treat as damage.
    Json object = Json::object();
    for (const auto& [key, value] : sorted) object[std::string(key)] = value;
    text = object.dump();
  } catch (const Json::exception& e) {
    return fail(std::string("Failed to serialize preferences: ") + e.what());
  }
  static const AtomicWriteMessages messages{
      "Failed to write temporary preferences: ", "Failed to replace preferences file: ",
      "Failed to finalize preferences write: "};
  return write_file_atomically(path, text, messages);
}

Result<PreferencesMap> read_preferences(const std::filesystem::path& path) {
  auto state = query_file(path);
  if (!state) return fail("Failed to read preferences: " + os_error_text(state.error()));
  if (*state == FileState::Missing) return PreferencesMap{};
  auto text = read_file_bytes(path);
  if (!text) return fail("Failed to read preferences: " + os_error_text(text.error()));
  // Text that is not UTF-8 is an error, not damage to repair: the file stays as it is and no
  // backup is made.
  if (!is_valid_utf8(*text)) return fail("Failed to read preferences: stream did not contain valid UTF-8");
  if (is_blank_text(*text)) return PreferencesMap{};
  if (auto map = read_strict(*text)) return std::move(*map);

  // Damaged: keep a copy of the text before anything overwrites it.
  std::optional<PreferencesMap> salvaged = read_lenient(*text);
  // The order matters: if the backup fails, the function returns here and the damaged file is
  // still untouched. For {"a":"1"} followed by stray text the map keeps "a"; for {"a":1} nothing
  // is salvaged and "{}" is written.
  TL_CHECK(backup_corrupt_preferences(path, *text));
  PreferencesMap repaired = salvaged ? std::move(*salvaged) : PreferencesMap{};
  TL_CHECK(write_preferences(path, repaired));
  return repaired;
}

}  // namespace tessaline::preferences
