#pragma once
// A body handed to another process as an anonymous memory file, sealed so
// the receiver can read it but neither change nor resize it.
#include <memory>

#include "lib/json_read.hpp"
#include "lib/result.hpp"
#include "lib/unique_fd.hpp"

namespace tessaline::shell {

Result<std::unique_ptr<UniqueFd>> sealed_memory_file(const Bytes& body);

}  // namespace tessaline::shell
