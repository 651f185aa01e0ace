#pragma once
// The stored project records of a user, as the listing reads them.
#include <functional>
#include <string>

#include "lib/result.hpp"

namespace tessaline::storage {

// Calls `visit` with the compact text of every record file in the projects
// folder, in directory order: files named "<name>.json" only, empty ones
// skipped. The first unreadable entry or file fails the whole listing.
Result<void> for_each_project_record(const std::string& user, const std::function<void(std::string&&)>& visit);

}  // namespace tessaline::storage
