#pragma once
// Game file names and where they live.
//
// Games name their files with plain relative names ("settings.ini",
// "hiscore.dat").  Every name is made absolute against the working directory
// (the game data file's folder) and then mapped onto one of two places:
//   - the save area (per-user, writable): LoadSave_MapToSaveArea;
//   - the bundle (the game data file's folder, read-only, whose files are
//     stored with lower-case names and '_' for ' '): LoadSave_MapToBundle.
// Names outside the working directory, the save area and the whitelist map
// to "" and then fail to open.

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Directories

// Forward to Mac_GetGameDirectory / Mac_GetSaveDirectory (trailing '/').
const char* GetGameDirectory();
const char* GetSaveDirectory();
// The working directory: GamePath's folder with its trailing separator, or
// "" (set by WorkingDirectory_Init).
void WorkingDirectory_Init(const char* gamePath);
const char* WorkingDirectory_Get();
// A memory-manager copy of the process's current directory (caller frees).
char* LoadSave_CurrentDirectory();
// `name` made absolute against the working directory (or, before there is
// one, the game directory), with "." and ".." removed; cut to size - 1 bytes.
void LoadSave_AbsolutePath(const char* name, char* out, size_t size);

// Test and tool hook: the save area and the bundle as given (a trailing '/'
// is added), the bundle being the working and game directory as well.
void LoadSave_SetPaths(const char* saveDirectory, const char* bundleDirectory);

// ---------------------------------------------------------------------------
// Name mapping (out holds outSize bytes; every '\\' becomes '/'; a refused or
// null name gives "")

void LoadSave_MapToSaveArea(char* out, size_t outSize, const char* name);
void LoadSave_MapToBundle(char* out, size_t outSize, const char* name);
constexpr size_t LOADSAVE_PATH_MAX = 2048;

// ---------------------------------------------------------------------------
// Whole files

// The whole file in a new memory-manager block of at least one byte, and its
// length; null (with a console line) when it cannot be read.  An empty file
// gives a 1-byte block and length 0.  `image`: the file is a big image kept
// whole (the game data), read into a block of MEM_ALLOC_MAPPED.
void* LoadSave_ReadFile(const char* path, int* length, bool image = false);
// Writes the whole file; false (with the system's reason) when it cannot.
// The bytes go to a new file beside it that then replaces it, so a failed
// write leaves the old file as it was.
bool LoadSave_WriteFile(const char* path, const void* data, int length);
// Removes, in the folder and its folders, the temporaries that saves of
// processes killed part-way left beside their files (a save's temporary is
// "<file>.tmp<process id>_<count>"; one of a process still running stays).
// Run at start on the save area; the first save of a process run into a
// folder removes that folder's leftovers (later saves there do not walk it).
void LoadSave_RemoveLeftoverTemporaries(const char* folder);
// For writers of their own that write through a temporary too (the batch of
// LoadSave_Batch.h): the next temporary's path for the target, in the form
// above, after removing, at this process's first write into the target's
// folder, what ended processes left there.  From LoadSave_WriteBegins to
// LoadSave_WriteEnds this process has a write under way, so its own
// temporaries are not taken for leftovers.
void LoadSave_TemporaryFor(const char* target, char* temp, size_t size);
void LoadSave_WriteBegins();
void LoadSave_WriteEnds();
// The same on the save-area mapping of a game file name.
void* LoadSave_ReadSaveFile(const char* name, int* length, bool image = false);
// The name itself when such a file exists, else its bundle mapping.
void* LoadSave_ReadBundleFile(const char* name, int* length, bool image = false);
// The path LoadSave_ReadBundleFile reads for the name (cut to size - 1 bytes).
void LoadSave_BundleReadPath(const char* name, char* path, size_t size);
// The size in bytes of the regular file at the path, -1 when there is none.
int64_t LoadSave_FileSize(const char* path);
// Writes the whole file into the save area, making the missing folders.
bool LoadSave_WriteSaveFile(const char* name, const void* bytes, int length);
bool LoadSave_SaveFileExists(const char* name);
bool LoadSave_BundleFileExists(const char* name);
// The path of a game file to read: its save-area mapping when it exists
// there, else its bundle mapping when it exists there; false (and `path`
// untouched) when it is in neither.
bool LoadSave_Locate(const char* name, char* path, size_t size);
// The whole game file (memory manager block): from the save area when it
// exists there, else from the bundle; null when it is in neither.
void* LoadSave_ReadGameFile(const char* name, int* length);
// Removes the file from the save area; true when removed.
bool LoadSave_DeleteFile(const char* name);
// Extracts the archive into the folder (Command_ExtractZip), writing entry
// i's "folder/name" into slot i of the name table when i < slots; the
// archive's entry count.
int32_t LoadSave_ExtractZip(const char* archive, char* names, int32_t slots, int32_t slotSize,
                            const char* directory);
// Creates every missing folder of a file path: the part before its last
// backslash, or before its last '/' when it has no backslash.
void File_CreateParentDirectories(const char* path);

// ---------------------------------------------------------------------------
// Places outside the save area that may be written (the Steam glue adds its
// workshop folders as prefixes).

struct FileWhitelistEntry {
    FileWhitelistEntry* next;
    char* path;
    bool isPrefix;
};
extern FileWhitelistEntry* g_FileWhitelist;
void FileWhitelist_Add(FileWhitelistEntry** list, const char* path, bool isPrefix);
// A prefix entry matches when the path's first n code points are the entry's
// n code points; another entry when the whole path equals it ignoring case.
bool FileWhitelist_Match(const FileWhitelistEntry* list, const char* path);
bool FileWhitelist_HasPrefix(const FileWhitelistEntry* list, const char* path);
void FileWhitelist_Free(FileWhitelistEntry** list);

// ---------------------------------------------------------------------------
// Buffered handles of the file built-ins: the whole file is read into memory
// when opened and written back into the save area on close.

struct LoadSaveFile;

// Mode letters anywhere in the mode text: 'r' or 'a' read the file (bundle
// first, then save area); 'w', 'a' or '+' make a writable handle (empty when
// nothing was read; 'a' starts at the end); 't' skips a UTF-8 byte-order mark.
// Null when nothing was read and the mode cannot write.
LoadSaveFile* LoadSave_fopen(const char* name, const char* mode);
// Writes a writable handle's bytes into the save area, then frees it; false
// when the bytes could not be written.
bool LoadSave_fclose(LoadSaveFile* file);
// Frees the handle without writing anything.
void LoadSave_fdiscard(LoadSaveFile* file);
// A read-only handle over a copy of the bytes (never written back).
LoadSaveFile* LoadSave_fopenFromMemory(const void* bytes, int length, bool text);
int LoadSave_ftell(LoadSaveFile* file);
// whence 0 start, 1 current, 2 end; another whence leaves the position.
int LoadSave_fseek(LoadSaveFile* file, int offset, int whence);
bool LoadSave_feof(LoadSaveFile* file);
bool LoadSave_feoln(LoadSaveFile* file);
// The next byte as a signed 8-bit value (0xFF gives -1), or -1 at the end,
// where the position still moves on by one.
int LoadSave_fgetc(LoadSaveFile* file);
// Skips white space, then reads a number; the characters consumed.
int LoadSave_freadReal(LoadSaveFile* file, double* value);
size_t LoadSave_fread(void* dst, size_t size, size_t count, LoadSaveFile* file);
size_t LoadSave_fwrite(const void* src, size_t size, size_t count, LoadSaveFile* file);
// Writes the text with every LF that is not preceded by CR (one at the very
// start included) written as CR LF; the bytes written.
int LoadSave_fputsText(LoadSaveFile* file, const char* text);
// The handle's bytes (for tests and the game save).
const uint8_t* LoadSave_fdata(LoadSaveFile* file, int* used);
