#pragma once
// The application identifier and this user's folders for it, after the XDG
// base directory rules: $XDG_DATA_HOME (else ~/.local/share), $XDG_CACHE_HOME
// (else ~/.cache), $XDG_CONFIG_HOME (else ~/.config), each joined with the
// identifier. Resolved afresh on every call, never cached; a relative
// variable is ignored, as the rules say.
#include <filesystem>
#include <string>

#include "lib/result.hpp"

namespace tessaline {

inline constexpr const char* kApplicationId = "com.tessaline.desktop";

enum class AppFolder { Data, Cache, Config };

// The home folder: $HOME when absolute, else the password database's entry;
// empty when neither is known.
std::filesystem::path home_dir();

// The user's base folder of this kind (without the identifier); the error
// is "unknown home directory" when neither the variable nor a home is known.
Result<std::filesystem::path> user_base_folder(AppFolder kind);
// That folder joined with the application identifier.
Result<std::filesystem::path> app_folder(AppFolder kind);

// Fails with "Failed to get app data dir: " and the cause.
Result<std::filesystem::path> app_data_dir();
// Fails with "no home folder is known for the cache folder".
Result<std::filesystem::path> app_cache_dir();

}  // namespace tessaline
