/*
 * Splits paths into directory, name and extension as new memory-manager copies. It checks for
 * files in the save area and then in the bundle. It creates directory chains by recursing on the
 * parent before calling mkdir. The process, shell and temporary-directory calls report failure or
 * null.
 */
#include "Files/Base/File_Helpers.h"

#include <sys/stat.h>

#include <cstring>

#include "Files/IO/LoadSave.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

// Allocates even for empty text, so each result must be freed by the caller.
static char* CopyRange(const char* start, size_t length)
{
    char* out = static_cast<char*>(MEM_ALLOC(length + 1, false));
    memcpy(out, start, length);
    out[length] = '\0';
    return out;
}

// The last "\\" wins; only a path without one uses its last "/".
static const char* LastSeparator(const char* path)
{
    const char* s = strrchr(path, '\\');
    return s ? s : strrchr(path, '/');
}

// "a/b/c.txt" gives "a/b". A path with no separator, or whose only separator is its first
// character (such as "/a"), gives the empty text.
char* File_ExtractDir(const char* path)
{
    if (!path) return CopyRange("", 0);
    const char* sep = LastSeparator(path);
    if (!sep || sep == path) return CopyRange("", 0);
    return CopyRange(path, size_t(sep - path));
}

char* File_ExtractName(const char* path)
{
    if (!path) return CopyRange("", 0);
    const char* sep = LastSeparator(path);
    const char* name = sep ? sep + 1 : path;
    return CopyRange(name, strlen(name));
}

// The result keeps the dot: "c.txt" gives ".txt", and a path with no dot gives the empty text.
char* File_ExtractExt(const char* path)
{
    if (!path) return CopyRange("", 0);
    const char* dot = strrchr(path, '.');
    if (!dot) return CopyRange("", 0);
    return CopyRange(dot, strlen(dot));
}

const char* FileName_Drive(const char* path) { return path; }

bool File_Exists(const char* name)
{
    if (!name) return false;
    return LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name);
}

bool File_CreateDirectories(char* path)
{
    if (!path || !*path) return false;
    size_t len = strlen(path);
    if (len >= 2 && (path[len - 1] == '\\' || path[len - 1] == '/')) path[--len] = '\0';
    // Paths shorter than 3 characters and directories that already exist count as done, which ends
    // the recursion.
    if (len < 3 || Mac_DirectoryExists(path)) return true;

    char* parent = File_ExtractDir(path);
    bool result = true;
    if (strcmp(parent, path) == 0) {
        MEM_FREE(parent);
        return true;
    }
    result = File_CreateDirectories(parent);
    MEM_FREE(parent);
    if (Mac_DirectoryExists(path)) return result;
    return mkdir(path, 0775) == 0;
}

bool Directory_Delete(const char* path) { return Mac_DeleteFile(path); }

char* File_TempDirectory() { return nullptr; }

bool Platform_ShellExecute(const char*, const char*, const char*) { return false; }

bool Program_Execute(const char*, const char*, const char*, bool) { return false; }

// Keeps the low 32 bits: 0x100000005 gives 5, and 0xFFFFFFFF gives -1.
int32_t File_PosToInt(int64_t position) { return int32_t(uint32_t(uint64_t(position))); }

void File_InitHelpers() {}
void File_FreeHelpers() {}
