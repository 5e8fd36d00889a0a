#include "Files/IO/LoadSave.h"

#include <sys/stat.h>

#include <string>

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
