// Zip archives written byte by byte for the extraction tests, among them
// archives whose deflated zeros inflate to far more than they hold: a
// deflate stream of N MiB of zeros is made from one compressed MiB repeated,
// so even a 256 MiB entry is made in milliseconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ZipFixtures {

using Bytes = std::vector<uint8_t>;

struct Entry {
    std::string name;
    uint64_t zeros = 0;  // > 0: that many zero bytes, deflated (at most 4 GiB - 1)
    std::string data;    // otherwise these bytes, stored (a name ending in '/' is a folder)
};
inline Entry Zeros(const std::string& name, uint64_t n) { return Entry{name, n, std::string()}; }
inline Entry Stored(const std::string& name, const std::string& data) { return Entry{name, 0, data}; }
Bytes Archive(const std::vector<Entry>& entries);

}  // namespace ZipFixtures
