#pragma once
// A body handed to another process as an anonymous memory file, sealed so
// the receiver can read it but neither change nor resize it.
#include <memory>
#include <string>

#include "lib/json_read.hpp"
#include "lib/result.hpp"
#include "lib/unique_fd.hpp"

namespace tessaline::shell {

Result<std::unique_ptr<UniqueFd>> sealed_memory_file(const Bytes& body);

// The whole text of a memory file another process handed us. Only a file
// sealed against writing, growing and shrinking is read: any other
// descriptor (a pipe, a file its sender may still change) is refused, so a
// read never blocks and never sees the text change under it.
Result<std::string> read_sealed_memory_file(int fd);

}  // namespace tessaline::shell
