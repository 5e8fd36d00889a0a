// Writing the build's generated files (game data, headers, resources).
#pragma once

#include <cstddef>
#include <string>

namespace gdw {

// Writes the whole file through a temporary name, so that a build never sees
// half a file; a file that already holds these bytes is left alone, so that
// what depends on it is not rebuilt.  On failure prints why, prefixed with
// `program`, and returns false.
bool WriteFileIfChanged(const std::string& path, const void* data, std::size_t size, const char* program);

}  // namespace gdw
