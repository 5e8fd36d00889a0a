// Zip archives written byte by byte for the extraction tests, among them
// archives whose deflated zeros inflate to far more than they hold (a
// deflate stream of N MiB of zeros is made from one compressed MiB repeated,
// so even a 256 MiB entry is made in milliseconds) and archives whose
// entries are damaged: their bytes, their CRC or their sizes do not agree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ZipFixtures {

using Bytes = std::vector<uint8_t>;

struct Entry {
    std::string name;
    uint64_t zeros = 0;    // > 0: that many zero bytes, deflated (at most 4 GiB - 1)
    std::string data;      // otherwise these bytes, stored (a name ending in '/' is a folder)
    bool deflate = false;  // the bytes deflated instead of stored
    // Damage (the CRC is always that of the bytes as given):
    int64_t flip = -1;       // >= 0: this byte of the entry's packed bytes inverted
    double kept = 1;         // < 1: only this share of its packed bytes kept, and its headers say so
    int64_t claim = -1;      // >= 0: the uncompressed size its headers give
    unsigned unixMode = 0;   // > 0: Unix permission bits recorded for it
};
inline Entry Zeros(const std::string& name, uint64_t n) { return Entry{name, n, std::string()}; }
inline Entry Stored(const std::string& name, const std::string& data) { return Entry{name, 0, data}; }
inline Entry Deflated(const std::string& name, const std::string& data) { return Entry{name, 0, data, true}; }
Bytes Archive(const std::vector<Entry>& entries);

}  // namespace ZipFixtures
