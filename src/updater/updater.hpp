#pragma once
// Update check and install: the feed is read over HTTPS, only a newer release is
// offered, and an archive is installed only after its minisign signature verifies
// against the key the program was built with.
#include <optional>
#include <string>
#include <vector>

#include "updater/download.hpp"
#include "updater/feed.hpp"
#include "updater/install.hpp"

namespace tessaline::updater {

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // Base64 of the minisign public-key file
  std::string current_version;
  std::string platform = current_platform();
  std::optional<std::string> ca_file;
  InstallTarget target;
};

struct DownloadEvents {
  std::function<void(std::optional<std::uint64_t> content_length)> on_start;
  std::function<void(std::size_t chunk_length)> on_chunk;
};

// A release newer than the running version, or nothing.
Result<std::optional<Release>> check(const UpdaterSettings& settings);

// Downloads the release's archive, verifies its signature and installs it.
Result<void> download_and_install(const UpdaterSettings& settings, const Release& release,
                                  const DownloadEvents& events);

}  // namespace tessaline::updater
