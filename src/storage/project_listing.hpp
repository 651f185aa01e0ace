#pragma once
// The stored project records of a user, as the listing reads them.
#include <filesystem>
#include <functional>
#include <string>

#include "lib/result.hpp"

namespace tessaline::storage {

// Calls `visit` with the compact text of every record file in the projects
// folder, in directory order: files named "<name>.json" only, empty ones
// skipped. The first unreadable entry or file fails the whole listing.
Result<void> for_each_project_record(const std::string& user, const std::function<void(std::string&&)>& visit);

// The same files, each handed to `visit` by its path; the first failure it
// answers ends the listing.
Result<void> for_each_project_file(const std::string& user,
                                   const std::function<Result<void>(const std::filesystem::path&)>& visit);

}  // namespace tessaline::storage
