/*
 * Writes a generated file only when its bytes differ from what is on disk. It writes to a sibling
 * ".tmp" file and then renames that over the target, so the target is replaced in one step.
 */
#include "tools/gamedata/OutputFile.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace gdw {
namespace {

// The file holds exactly these bytes already.
bool SameContent(const std::string& path, const void* data, std::size_t size)
{
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file counts as different, so the caller goes on to write it.
    if (!in) return false;
    std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return have.size() == size && (size == 0 || std::memcmp(have.data(), data, size) == 0);
}

}  // namespace

bool WriteFileIfChanged(const std::string& path, const void* data, std::size_t size, const char* program)
{
    if (SameContent(path, data, size)) return true;
    std::string temp = path + ".tmp";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "%s: cannot write '%s'\n", program, temp.c_str());
        return false;
    }
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    // Checking the stream after close catches failed writes and flushes as well as a failed open.
    // On any failure the temporary file is deleted.
    if (!out || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "%s: writing '%s' failed\n", program, path.c_str());
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace gdw
