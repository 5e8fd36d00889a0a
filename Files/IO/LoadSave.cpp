#include "Files/IO/LoadSave.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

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

uint8_t* ReadWholeFile(const std::string& path, size_t* length)
{
    *length = 0;
    if (!IsFile(path)) return nullptr;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    uint8_t* data = nullptr;
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    if (size >= 0 && fseek(f, 0, SEEK_SET) == 0) {
        data = static_cast<uint8_t*>(MEM_ALLOC(size_t(size) + 1, false));
        if (data && fread(data, 1, size_t(size), f) == size_t(size)) {
            data[size] = 0;
            *length = size_t(size);
        } else {
            MEM_FREE(data);
            data = nullptr;
        }
    }
    fclose(f);
    return data;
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

uint8_t* LoadSave_ReadSaveFile(const char* name, size_t* length)
{
    *length = 0;
    if (!name) return nullptr;
    return ReadWholeFile(Join(g_saveDir, name), length);
}

uint8_t* LoadSave_ReadBundleFile(const char* name, size_t* length)
{
    *length = 0;
    if (!name) return nullptr;
    if (IsFile(name)) return ReadWholeFile(name, length);
    return ReadWholeFile(Join(g_bundleDir, name), length);
}
