#pragma once
// Random ids and tokens, all drawn from the kernel's generator: the same
// source serves record ids, temporary file names, form boundaries and the
// tokens that hand out reply bodies, so none can be guessed from another.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tessaline {

// Fills `out` with random bytes. Bytes are drawn a page at a time per
// thread: one system call serves 256 ids, which matters when a transcript
// makes thousands of them.
void random_bytes(std::span<std::uint8_t> out);

// `byte_count` random bytes as lower-case hex, two digits a byte.
std::string random_hex(std::size_t byte_count);

// A version-4 UUID: 36 lower-case characters, 8-4-4-4-12.
std::string random_uuid_v4();

}  // namespace tessaline
