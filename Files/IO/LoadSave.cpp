#include "Files/IO/LoadSave.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <string>

#include "Files/Code/Console.h"
#include "Platform/MemoryManager.h"

namespace {
std::string g_saveDir;
std::string g_bundleDir;

bool IsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Join(const std::string& dir, const char* name)
{
    if (name[0] == '/') return name;
    return dir + name;
}

// Stand-in until the save-area file access is built: the whole file, or null.
void* ReadWholeFile(const std::string& path, int* length)
{
    if (length) *length = 0;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        if (gMainConsole) gMainConsole->Output("filename is %s\n", path.c_str());
        return nullptr;
    }
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    if (size < 0 || size > 0x7FFFFFFE || fseek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        return nullptr;
    }
    char* block = static_cast<char*>(MEM_ALLOC(size_t(size > 0 ? size : 1), false));
    if (!block) {
        fclose(f);
        return nullptr;
    }
    size_t got = 0;
    while (got < size_t(size)) {
        size_t n = fread(block + got, 1, size_t(size) - got, f);
        if (n == 0) break;
        got += n;
    }
    fclose(f);
    if (length) *length = int(got);
    return block;
}
}  // namespace

void LoadSave_SetPaths(const char* saveDirectory, const char* bundleDirectory)
{
    g_saveDir = saveDirectory ? saveDirectory : "";
    g_bundleDir = bundleDirectory ? bundleDirectory : "";
    if (!g_saveDir.empty() && g_saveDir.back() != '/') g_saveDir += '/';
    if (!g_bundleDir.empty() && g_bundleDir.back() != '/') g_bundleDir += '/';
}

const char* GetSaveDirectory() { return g_saveDir.c_str(); }
const char* LoadSave_GetBundleDirectory() { return g_bundleDir.c_str(); }

bool LoadSave_SaveFileExists(const char* name) { return name && IsFile(Join(g_saveDir, name)); }

bool LoadSave_BundleFileExists(const char* name) { return name && IsFile(Join(g_bundleDir, name)); }

void* LoadSave_ReadSaveFile(const char* name, int* length)
{
    if (length) *length = 0;
    if (!name) return nullptr;
    return ReadWholeFile(Join(g_saveDir, name), length);
}

void* LoadSave_ReadBundleFile(const char* name, int* length)
{
    if (length) *length = 0;
    if (!name) return nullptr;
    if (IsFile(name)) return ReadWholeFile(name, length);
    return ReadWholeFile(Join(g_bundleDir, name), length);
}

// Stand-in until the save-area file access is built.
bool LoadSave_WriteSaveFile(const char* name, const void* bytes, int length)
{
    if (!name || !name[0] || length < 0 || (length > 0 && !bytes)) return false;
    std::string path = Join(g_saveDir, name);
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0775);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = length == 0 || fwrite(bytes, 1, size_t(length), f) == size_t(length);
    if (fclose(f) != 0) ok = false;
    return ok;
}
