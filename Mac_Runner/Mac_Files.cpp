/*
 * Checks for directories through stat and deletes paths, walking a directory depth-first before
 * removing it.
 */
#include "Files/State/Shell.h"

#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>

bool Mac_DirectoryExists(const char* path)
{
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

bool Mac_DeleteFile(const char* path)
{
    if (!path || !*path) return false;
    struct stat st;
    if (lstat(path, &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return remove(path) == 0;
    // FTW_DEPTH visits the children before their directory, so remove always finds a directory
    // already empty. FTW_PHYS, like lstat above, removes symbolic links themselves and never
    // follows them.
    return nftw(path, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}
