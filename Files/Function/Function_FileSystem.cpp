// Whole-file operations, directories, the wildcard file search and file-name
// parts, over the save area (where everything is written) and the read-only
// bundle.

#include <glob.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/File_Helpers.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/Function/Function_File.h"
#include "Files/IO/LoadSave.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

namespace {

// The find list of file_find_first.
struct FindList {
    // Unique leaf names: save-area matches first, then bundle matches not already present.
    std::vector<std::string> names;
    // Index of the name returned last; file_find_first returns index 0.
    int current = 0;
    // Set only when file_find_first found at least one name, so file_find_next returns ""
    // otherwise.
    bool active = false;
} g_find;

// A name that cannot be mapped gives "", which callers treat as a failure.
std::string SavePath(const char* name)
{
    char path[LOADSAVE_PATH_MAX];
    LoadSave_MapToSaveArea(path, sizeof path, name);
    return path;
}

std::string BundlePath(const char* name)
{
    char path[LOADSAVE_PATH_MAX];
    LoadSave_MapToBundle(path, sizeof path, name);
    return path;
}

// Takes over a memory-manager text as the result string.
void SetTaken(RValue* result, char* text)
{
    // Takes ownership of text and frees it after copying, so callers must not use it again.
    RValue_SetString(result, text ? text : "");
    MEM_FREE(text);
}

// The save-area folder itself (with or without its trailing '/').
bool IsSaveAreaRoot(const std::string& path)
{
    // Trailing slashes are trimmed on both sides, so "/s/" matches "/s"; an empty path, which is
    // what a failed mapping gives, also counts as the root.
    std::string root = GetSaveDirectory();
    while (!root.empty() && root.back() == '/') root.pop_back();
    std::string p = path;
    while (!p.empty() && p.back() == '/') p.pop_back();
    return p.empty() || p == root;
}

// The pattern with the glob characters of its first `prefix` bytes (a
// folder that is not part of the game's mask) escaped.
std::string EscapePrefix(const std::string& path, const std::string& prefix)
{
    size_t n = path.compare(0, prefix.size(), prefix) == 0 ? prefix.size() : 0;
    std::string out;
    for (size_t i = 0; i < path.size(); ++i) {
        if (i < n && strchr("*?[]\\", path[i])) out += '\\';
        out += path[i];
    }
    return out;
}

void AddMatches(const std::string& pattern)
{
    if (pattern.empty()) return;
    glob_t found;
    // With flags 0, glob returns its matches sorted; a non-zero return, such as no match, adds
    // nothing.
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            const char* path = found.gl_pathv[i];
            const char* slash = strrchr(path, '/');
            // File names here are stored composed already: taken as they are.
            std::string name = slash ? slash + 1 : path;
            if (name == "." || name == "..") continue;
            bool seen = false;
            // Names are compared by their leaf part, so a file that is in both the save area and
            // the bundle appears once.
            for (const std::string& n : g_find.names) seen = seen || n == name;
            if (!seen) g_find.names.push_back(name);
        }
    }
    globfree(&found);
}

// The directory part of a path and, when it has none, that of the name's
// save-area path (when the file is there) or bundle path (when it is
// there); "" when there is none either.
std::string DirectoryPart(const char* path)
{
    // A directory written in the path itself wins; the lookup below runs only for a bare name.
    char* dir = File_ExtractDir(path);
    std::string part = dir;
    MEM_FREE(dir);
    if (!part.empty()) return part;
    std::string full;
    if (LoadSave_SaveFileExists(path))
        full = SavePath(path);
    else if (LoadSave_BundleFileExists(path))
        full = BundlePath(path);
    // A bare name found nowhere yields "", which the callers return as an empty string.
    if (full.empty()) return "";
    dir = File_ExtractDir(full.c_str());
    part = dir;
    MEM_FREE(dir);
    return part;
}

}  // namespace

void File_FindFree()
{
    // shrink_to_fit releases the list's memory too, not just its entries.
    g_find.names.clear();
    g_find.names.shrink_to_fit();
    g_find.current = 0;
    g_find.active = false;
}

// ---------------------------------------------------------------------------
// Whole files

void F_FileExists(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = Argument_GetString(args, 0);
    // A name counts as existing if it is in either the bundle or the save area.
    bool exists = name && (LoadSave_BundleFileExists(name) || LoadSave_SaveFileExists(name));
    RValue_SetReal(result, exists ? 1.0 : 0.0);
}

void F_FileDelete(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = Argument_GetString(args, 0);
    // Only save-area files can be deleted; otherwise the result is left as it was.
    if (!name || !LoadSave_SaveFileExists(name)) return;
    RValue_SetReal(result, LoadSave_DeleteFile(name) ? 1.0 : 0.0);
}

void F_FileRename(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* from = Argument_GetString(args, 0);
    const char* to = Argument_GetString(args, 1);
    if (!from || !LoadSave_SaveFileExists(from)) return;
    std::string target = SavePath(to);
    // Both names are mapped to the save area; a target that cannot be mapped counts as a failure
    // without calling rename.
    bool renamed = !target.empty() && rename(SavePath(from).c_str(), target.c_str()) == 0;
    RValue_SetReal(result, renamed ? 1.0 : 0.0);
}

void F_FileCopy(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The result is -1 on any failure and 0 on success.
    RValue_SetReal(result, -1.0);
    const char* source = Argument_GetString(args, 0);
    const char* destination = Argument_GetString(args, 1);
    char from[LOADSAVE_PATH_MAX];
    File_ResolveReadPath(source, from, sizeof from, false);
    std::string to = SavePath(destination);
    if (!to.empty()) File_CreateParentDirectories(to.c_str());

    int length = 0;
    void* whole = nullptr;
    // If the resolved path cannot be opened as a plain file, the bundle reader is tried before
    // giving up.
    FILE* in = from[0] ? fopen(from, "rb") : nullptr;
    if (!in) {
        whole = source ? LoadSave_ReadBundleFile(source, &length) : nullptr;
        if (!whole) {
            gMainConsole->Output("Unable to open source file %s\n", source ? source : "");
            return;
        }
    }
    // The copy is made in memory and written in one step, so a destination
    // that is the source itself, or a failed write, never leaves a cut file.
    std::vector<char> bytes;
    if (in) {
        char block[4096];
        size_t n;
        while ((n = fread(block, 1, sizeof block, in)) > 0) bytes.insert(bytes.end(), block, block + n);
        fclose(in);
    } else {
        bytes.assign(static_cast<char*>(whole), static_cast<char*>(whole) + length);
        MEM_FREE(whole);
    }
    // Written in one call; a destination that cannot be mapped or written leaves -1.
    if (to.empty() || !LoadSave_WriteFile(to.c_str(), bytes.data(), int(bytes.size()))) {
        gMainConsole->Output("Unable to open destination file %s\n", destination ? destination : "");
        return;
    }
    RValue_SetReal(result, 0.0);
}

// The result is 0 for every name.
void F_FileAttributes(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, 0.0); }

// ---------------------------------------------------------------------------
// Directories

void F_DirectoryExists(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* dir = Argument_GetString(args, 0);
    bool exists = false;
    if (dir) {
        std::string save = SavePath(dir), bundle = BundlePath(dir);
        // A folder counts as existing in either the save area or the bundle.
        exists = (!save.empty() && Mac_DirectoryExists(save.c_str())) ||
                 (!bundle.empty() && Mac_DirectoryExists(bundle.c_str()));
    }
    RValue_SetReal(result, exists ? 1.0 : 0.0);
}

void F_DirectoryCreate(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* dir = Argument_GetString(args, 0);
    char path[LOADSAVE_PATH_MAX];
    LoadSave_MapToSaveArea(path, sizeof path, dir);
    // Success needs a mappable name, a successful create, and the folder to actually exist
    // afterwards.
    bool made = dir && path[0] && File_CreateDirectories(path) && Mac_DirectoryExists(path);
    RValue_SetReal(result, made ? 1.0 : 0.0);
}

void F_DirectoryDestroy(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    const char* dir = Argument_GetString(args, 0);
    if (!dir) return;
    std::string path = SavePath(dir);
    // Mended: a name that maps onto the save area itself ("", "." or the
    // like) would remove everything the player has saved; only folders
    // inside the save area are removed.
    if (IsSaveAreaRoot(path)) return;
    // Only the save-area folder is removed; bundle folders are never touched.
    Directory_Delete(path.c_str());
}

// ---------------------------------------------------------------------------
// File search

void F_FileFindFirst(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetString(result, "");
    const char* mask = Argument_GetString(args, 0);
    Argument_GetInt32(args, 1);  // the attributes are read but select nothing
    File_FindFree();
    if (!mask) return;
    // The save area is searched before the bundle, so its names come first in the list.
    AddMatches(EscapePrefix(SavePath(mask), GetSaveDirectory()));
    AddMatches(EscapePrefix(BundlePath(mask), GetGameDirectory()));
    if (g_find.names.empty()) return;
    g_find.active = true;
    RValue_SetString(result, g_find.names[0].c_str());
}

void F_FileFindNext(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetString(result, "");
    if (!g_find.active) return;
    // The counter saturates at the largest int instead of overflowing, so repeated calls past the
    // end keep returning "".
    if (g_find.current < 0x7FFFFFFF) ++g_find.current;
    if (size_t(g_find.current) < g_find.names.size()) RValue_SetString(result, g_find.names[size_t(g_find.current)].c_str());
}

void F_FileFindClose(RValue*, CInstance*, CInstance*, int, RValue*) { File_FindFree(); }

// ---------------------------------------------------------------------------
// File names

void F_FilenameName(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* path = Argument_GetString(args, 0);
    SetTaken(result, path ? File_ExtractName(path) : nullptr);
}

void F_FilenamePath(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* path = Argument_GetString(args, 0);
    if (!path) {
        Error_Report("null string passed to filename_path", true);
        return;
    }
    std::string dir = DirectoryPart(path);
    // One "/" is appended: "a/b.txt" gives "a/", and a bare name found nowhere gives "".
    RValue_SetString(result, dir.empty() ? "" : (dir + "/").c_str());
}

void F_FilenameDir(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* path = Argument_GetString(args, 0);
    if (!path) {
        Error_Report("null string passed to filename_dir", true);
        return;
    }
    std::string dir = DirectoryPart(path);
    // Drops one trailing separator, so "a/b.txt" gives "a".
    if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    RValue_SetString(result, dir.c_str());
}

void F_FilenameDrive(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* path = Argument_GetString(args, 0);
    // FileName_Drive's result is not freed here, unlike the texts passed to SetTaken.
    RValue_SetString(result, path ? FileName_Drive(path) : "");
}

void F_FilenameExt(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* path = Argument_GetString(args, 0);
    SetTaken(result, path ? File_ExtractExt(path) : nullptr);
}

void F_FilenameChangeExt(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* path = Argument_GetString(args, 0);
    const char* ext = Argument_GetString(args, 1);
    if (!path) {
        RValue_SetString(result, "");
        return;
    }
    if (!ext) ext = "";
    std::string text = path;
    // Text from the last dot onwards is replaced: "b.txt" with ".png" gives "b.png"; without a
    // dot, "readme" with "md" or ".md" both give "readme.md".
    size_t dot = text.rfind('.');
    if (dot != std::string::npos)
        text = text.substr(0, dot) + ext;
    else if (ext[0] == '\0' || ext[0] == '.')
        text += ext;
    else
        text = text + "." + ext;
    RValue_SetString(result, text.c_str());
}
