#pragma once
// Random version-4 UUIDs drawn from the operating system's random source.
#include <string>

namespace tessaline::engine {

// 36 lower-case characters, 8-4-4-4-12.
std::string random_uuid_v4();

}  // namespace tessaline::engine
