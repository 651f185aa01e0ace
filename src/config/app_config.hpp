#pragma once
// The configuration compiled into the program: identity, the one window,
// plugin settings, the asset-protocol scope and the permissions granted to
// the interface. Nothing here is read from a file or changes at run time.
#include <string>
#include <vector>

#include "config/embedded_assets.hpp"
#include "lib/json.hpp"
#include "lib/result.hpp"

namespace tessaline::config {

struct WindowConfig {
  std::string label;
  std::string url;  // a page of the embedded assets
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool decorations = true;
  bool resizable = true;
  bool drag_drop_enabled = true;
};

// One grant of a plugin command: pages of our own origin in windows whose
// label matches one of the patterns.
struct Grant {
  bool local_only = true;
  std::vector<std::string> windows;
};

struct CommandGrant {
  std::string command;  // "plugin:window|minimize"
  std::vector<Grant> grants;
};

struct ScopeEntries {
  std::vector<std::string> allow;  // glob patterns, may start with a folder variable
  std::vector<std::string> deny;
};

struct Capability {
  std::vector<CommandGrant> allowed;  // sorted by command
  std::vector<CommandGrant> denied;
  ScopeEntries fs_scope;
};

struct PackageInfo {
  std::string name;
  std::string version;
  int major = 0, minor = 0, patch = 0;
  std::string authors;
  std::string description;
  std::string crate_name;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::vector<std::string> asset_protocol_scope;  // "$HOME/**"
  std::string dev_url;
  std::string frontend_dist;
  Json plugins;  // plugin name -> its settings
  PackageInfo package;
  Capability capability;
  std::span<const EmbeddedAsset> assets;  // the interface's files
};

// The deep-link schemes of the desktop ("tessaline").
std::vector<std::string> deep_link_schemes(const AppConfig& config);

// Builds the configuration. Fails only if one of its constants does not
// parse (version, addresses, window patterns).
Result<AppConfig> build_app_config(std::span<const EmbeddedAsset> assets);

}  // namespace tessaline::config
