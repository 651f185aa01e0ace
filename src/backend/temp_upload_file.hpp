#pragma once
// write_temp_upload_file: bytes from the interface written to a new file of
// the private upload folder, so they can be uploaded by path.
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/command.hpp"

namespace tessaline::backend {

inline constexpr std::string_view kUploadFolderName = "backend-uploads";

// Every character outside ASCII letters, digits, '_', '.' and '-' becomes
// one '_' (a non-ASCII character too, whatever its encoded length).
std::string sanitize_upload_file_name(std::string_view text);

// The last component of `given` read as a Windows path ('\' and '/' both
// separate), sanitised; "upload.bin" when there is none.
std::string temp_upload_file_name(std::string_view given);

// Nanoseconds since 1970-01-01 UTC, 0 for an earlier clock.
std::uint64_t upload_stamp();

Result<std::string> write_temp_upload_file(const std::string& file_name, const Bytes& data);

Outcome write_temp_upload_file_command(CommandContext& ctx);

}  // namespace tessaline::backend
