#include "Files/IO/LoadSave.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "Files/Base/File_Helpers.h"
#include "Files/Base/UTF8.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/Run/Run_Command.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

namespace {
// Empty until WorkingDirectory_Init or LoadSave_SetPaths fills it; while empty, WorkBase uses the
// game directory instead.
std::string g_workingDirectory;

// Only regular files count; null or empty is false, and stat follows links, so a link to a regular
// file counts too.
bool IsFile(const char* path)
{
    struct stat st;
    return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool StartsWith(const std::string& s, const std::string& prefix)
{
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Truncates to outSize - 1 bytes and always terminates: outSize 4 and "abcdef" give "abc";
// backslashes become '/'.
void CopyOut(char* out, size_t outSize, const std::string& text)
{
    if (!out || outSize == 0) return;
    size_t n = text.size() < outSize - 1 ? text.size() : outSize - 1;
    memcpy(out, text.data(), n);
    out[n] = '\0';
    for (char* p = out; *p; ++p)
        if (*p == '\\') *p = '/';
}

// Removes "." and ".." components; keeps a leading '/'.
std::string Standardise(const std::string& path)
{
    bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    size_t i = 0;
    // Runs while i <= size so the last component is handled; empty parts from "//" and a trailing
    // '/' vanish: "/a/./b/../c/" gives "/a/c".
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        // At the root of an absolute path ".." is dropped ("/.." gives "/"); in a relative path
        // with nothing to pop it stays ("../x" stays "../x").
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out = absolute ? "/" : "";
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out += '/';
        out += parts[k];
    }
    return out;
}

// The folder relative names are taken from: the working directory, or the
// game directory before there is one; always with a trailing '/'.
std::string WorkBase()
{
    std::string base = !g_workingDirectory.empty() ? g_workingDirectory : std::string(GetGameDirectory());
    for (char& c : base)
        if (c == '\\') c = '/';
    base = Standardise(base);
    if (base.empty() || base.back() != '/') base += '/';
    return base;
}

// Goes through LoadSave_AbsolutePath, so the result is cut to LOADSAVE_PATH_MAX - 1 bytes.
std::string Absolute(const char* name)
{
    char buffer[LOADSAVE_PATH_MAX];
    LoadSave_AbsolutePath(name, buffer, sizeof buffer);
    return buffer;
}

// Lower-cases the text from `from` on and turns blanks into '_' (bundle files
// are stored that way).
void LowerFrom(std::string& s, size_t from)
{
    // From 5, "Data/My File.TXT" becomes "Data/my_file.txt".
    for (size_t i = from; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        s[i] = c == ' ' ? '_' : static_cast<char>(tolower(c));
    }
}

std::string CurrentDirectory()
{
    char buffer[LOADSAVE_PATH_MAX];
    // Empty when getcwd fails, for instance when the directory does not fit the buffer; the bundle
    // mapping then skips its current-directory case.
    if (!getcwd(buffer, sizeof buffer)) return "";
    return buffer;
}

}  // namespace

// ---------------------------------------------------------------------------
// Directories

const char* GetGameDirectory() { return Mac_GetGameDirectory(); }
const char* GetSaveDirectory() { return Mac_GetSaveDirectory(); }

// Keeps the game path's folder with its separator: "/games/x/game.ios" gives "/games/x/"; a path
// without a separator leaves it empty.
void WorkingDirectory_Init(const char* gamePath)
{
    g_workingDirectory.clear();
    if (!gamePath) return;
    std::string path = gamePath;
    size_t cut = path.find_last_of("/\\");
    if (cut != std::string::npos) g_workingDirectory = path.substr(0, cut + 1);
}

const char* WorkingDirectory_Get() { return g_workingDirectory.c_str(); }

char* LoadSave_CurrentDirectory() { return String_Duplicate(CurrentDirectory().c_str()); }

// Null, empty and relative names are joined to WorkBase, absolute ones kept: base "/g/" and
// "saves\..\a.ini" give "/g/saves/../a.ini", then "/g/a.ini".
void LoadSave_AbsolutePath(const char* name, char* out, size_t size)
{
    std::string path = name ? name : "";
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.empty() || path[0] != '/') path = WorkBase() + path;
    CopyOut(out, size, Standardise(path));
}

// A non-empty folder gets a trailing '/', an empty one stays empty; the bundle folder also becomes
// the working directory.
void LoadSave_SetPaths(const char* saveDirectory, const char* bundleDirectory)
{
    std::string save = saveDirectory ? saveDirectory : "";
    std::string bundle = bundleDirectory ? bundleDirectory : "";
    if (!save.empty() && save.back() != '/') save += '/';
    if (!bundle.empty() && bundle.back() != '/') bundle += '/';
    Mac_SetDirectories(bundle.c_str(), save.c_str());
    g_workingDirectory = bundle;
}

// ---------------------------------------------------------------------------
// Name mapping

void LoadSave_MapToSaveArea(char* out, size_t outSize, const char* name)
{
    if (!name) return CopyOut(out, outSize, "");
    std::string abs = Absolute(name);
    std::string save = GetSaveDirectory();
    std::string work = WorkBase();
    std::string result;
    // Base "/g/" and save "/s/" turn "/g/data/a.ini" into "/s/data/a.ini"; a path already in the
    // save area or whitelisted is kept; anything else maps to "", which writing and deleting
    // refuse.
    if (StartsWith(abs, work))
        result = save + abs.substr(work.size());
    else if (!save.empty() && StartsWith(abs, save))
        result = abs;
    else if (FileWhitelist_Match(g_FileWhitelist, abs.c_str()))
        result = abs;
    CopyOut(out, outSize, result);
}

void LoadSave_MapToBundle(char* out, size_t outSize, const char* name)
{
    if (!name) return CopyOut(out, outSize, "");
    std::string abs = Absolute(name);
    std::string game = GetGameDirectory();
    std::string cwd = CurrentDirectory();
    std::string work = WorkBase();
    std::string result;
    // A plain string prefix test, so "/a/bc" also lies under "/a/b"; `after` then skips the
    // separator that follows the current directory.
    if (!cwd.empty() && cwd != "/" && StartsWith(abs, cwd)) {
        size_t after = cwd.size();
        if (after < abs.size() && abs[after] == '/') ++after;
        // Current directory "/home/u" and game "/home/u/Game/": "/home/u/Game/Data/A B.png" is
        // lowered from 13 and gives "/home/u/Game/data/a_b.png".
        if (StartsWith(game, cwd)) {
            // Mended: only the bundle's own files are stored lower-case; the
            // folders above the game directory keep their case (here they may
            // lie below the current directory).
            result = abs;
            LowerFrom(result, StartsWith(abs, game) && game.size() > after ? game.size() : after);
        } else {
            // Current directory "/w" and game "/app/Game/": "/w/Data/X.png" gives
            // "/app/Game/data/x.png".
            result = game + abs.substr(after);
            LowerFrom(result, game.size());
        }
    } else if (StartsWith(abs, work)) {
        result = game + abs.substr(work.size());
        LowerFrom(result, game.size());
    }
    CopyOut(out, outSize, result);
}

// ---------------------------------------------------------------------------
// Whole files

void* LoadSave_ReadFile(const char* path, int* length, bool image)
{
    // Zeroed first, so every failure reports length 0.
    if (length) *length = 0;
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (!f) {
        int err = errno;
        fprintf(stderr, "_ReadFile : %s : %s\n", path ? path : "(null)", strerror(err));
        gMainConsole->Output("filename is %s\n", path ? path : "(null)");
        return nullptr;
    }
    // One static buffer serves every call of this function.
    static char s_ioBuffer[32768];
    setvbuf(f, s_ioBuffer, _IOFBF, sizeof s_ioBuffer);
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    // The runner keeps file lengths in 32 bits.
    if (size < 0 || size >= 0x7FFFFFFF || fseek(f, 0, SEEK_SET) != 0) {
        gMainConsole->Output("_ReadFile : %s cannot be read whole (size %ld)\n", path, size);
        fclose(f);
        return nullptr;
    }
    // An empty file still gets a one-byte zeroed block, so the caller receives a pointer with
    // length 0; image picks the mapped allocator.
    char* block = static_cast<char*>(image ? MEM_ALLOC_MAPPED(size_t(size > 0 ? size : 1))
                                           : MEM_ALLOC(size_t(size > 0 ? size : 1), size == 0));
    if (block && size == 0) block[0] = 0;
    if (!block) {
        fclose(f);
        return nullptr;
    }
    size_t got = 0;
    // Reads until the size is reached or fread gives nothing; after a short read the reported
    // length is the count actually read.
    while (got < size_t(size)) {
        size_t n = fread(block + got, 1, size_t(size) - got, f);
        if (n == 0) break;
        got += n;
    }
    if (got < size_t(size)) gMainConsole->Output("read underflow detected\n");
    fclose(f);
    if (length) *length = int(got);
    return block;
}

namespace {

// A save writes its bytes to "<file>.tmp<pid>_<n>" beside the file and then
// renames it over the file.  A process killed in between leaves that
// temporary behind; these find and remove such leftovers, and nothing else.
constexpr const char kTemporaryMark[] = ".tmp";
// Numbers each temporary of this process; with the process id it keeps names apart across
// processes.
std::atomic<unsigned> g_temporaryCounter{0};
// Writes of this process under way (their temporaries are not leftovers).
std::atomic<int> g_writesInFlight{0};

bool AllDigits(const std::string& s, size_t from, size_t to)
{
    // One to ten digits; an empty run or a longer one is refused.
    if (from >= to || to - from > 10) return false;
    for (size_t i = from; i < to; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Whether `name` (a file name, no folder) is a save's temporary: a name
// before it, ".tmp", the writer's process id, '_' and a count, nothing
// after.  The file's own name goes to *file and the process id to *pid.
bool ParseTemporaryName(const std::string& name, std::string* file, pid_t* pid)
{
    // "save.ini.tmp1234_7": mark 8, digits from 12, '_' at 16, id 1234, file "save.ini"; rfind
    // takes the last ".tmp", and mark 0 refuses a name with nothing before it.
    const size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string::npos || mark == 0) return false;
    const size_t digits = mark + sizeof kTemporaryMark - 1;
    const size_t underscore = name.find('_', digits);
    if (underscore == std::string::npos || !AllDigits(name, digits, underscore) ||
        !AllDigits(name, underscore + 1, name.size()))
        return false;
    const long long id = std::stoll(name.substr(digits, underscore - digits));
    // Zero and ids above INT32_MAX are refused so the cast to pid_t keeps the value.
    if (id <= 0 || id > INT32_MAX) return false;
    *file = name.substr(0, mark);
    *pid = pid_t(id);
    return true;
}

// A temporary is left over when the process that wrote it is gone, or is
// this one while it writes nothing (a process of the same id that was
// killed before this one started).  One of another running process may
// still become its file.
bool WriterIsGone(pid_t pid)
{
    if (pid == getpid()) return g_writesInFlight.load() == 0;
    // Signal 0 only probes; ESRCH means no such process, while any other error, such as no
    // permission, counts as alive and the file is kept.
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the leftover temporaries in the folder: of the file named `file`
// only, or of any file when `file` is empty.  Only regular files whose whole
// name has the temporaries' form are touched.
void RemoveLeftovers(const std::filesystem::path& folder, const std::string& file, int depth)
{
    std::error_code error;
    // Error codes instead of exceptions: an unreadable folder ends its walk, and an entry whose
    // status cannot be read is skipped.
    std::filesystem::directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error)) {
        const std::filesystem::directory_entry& entry = *it;
        std::error_code kindError;
        // symlink_status does not follow links, so a link to a folder is not entered and a link to
        // a file is not a regular file, so it is never removed.
        const std::filesystem::file_status status = entry.symlink_status(kindError);
        if (kindError) continue;
        const std::string name = entry.path().filename().string();
        if (std::filesystem::is_directory(status)) {
            // The save area's folders hold saves too; links are not followed.
            if (depth > 0) RemoveLeftovers(entry.path(), file, depth - 1);
            continue;
        }
        std::string of;
        pid_t pid = 0;
        if (!std::filesystem::is_regular_file(status) || !ParseTemporaryName(name, &of, &pid)) continue;
        if (!file.empty() && of != file) continue;
        // The result of unlink is not checked; a file that stays is tried again on a later pass.
        if (WriterIsGone(pid)) unlink(entry.path().c_str());
    }
}

// How deep the start-up looks into the save area's folders.
constexpr int kLeftoverDepth = 8;

// The folders this process has swept for leftovers.  Each is walked once
// per process run, at the first file written into it, not at every file:
// a batch of n files into one folder, or n saves into a folder of n files,
// would otherwise cost n squared.  A leftover is what an ended process left
// (the start sweeps the save area besides); one that another process leaves
// later, while this one runs, waits for the next run.  A process made by
// fork has swept nothing yet.  Past kSweptFolders the record starts again,
// so an archive of countless folders cannot make it grow without bound.
std::mutex g_sweptLock;
std::unordered_set<std::string> g_swept;
pid_t g_sweptBy = 0;
constexpr size_t kSweptFolders = 65536;

// Whether this is the first write into the folder in this process.
bool FirstWriteInto(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_sweptLock);
    if (g_sweptBy != getpid() || g_swept.size() >= kSweptFolders) {
        g_swept.clear();
        g_sweptBy = getpid();
    }
    return g_swept.insert(folder).second;
}

}  // namespace

void LoadSave_RemoveLeftoverTemporaries(const char* folder)
{
    if (!folder || !*folder) return;
    // Walks the folder and up to 8 levels below it, for the temporaries of every file.
    RemoveLeftovers(std::filesystem::path(folder), std::string(), kLeftoverDepth);
}

// Each write is bracketed by these two so that WriterIsGone treats this process's own temporaries
// as in use.
void LoadSave_WriteBegins() { ++g_writesInFlight; }
void LoadSave_WriteEnds() { --g_writesInFlight; }

void LoadSave_TemporaryFor(const char* target, char* temp, size_t size)
{
    const std::filesystem::path targetPath(target);
    const std::filesystem::path folder =
        targetPath.has_parent_path() ? targetPath.parent_path() : std::filesystem::path(".");
    if (FirstWriteInto(folder.string())) RemoveLeftovers(folder, std::string(), 0);
    snprintf(temp, size, "%s%s%d_%u", target, kTemporaryMark, int(getpid()), ++g_temporaryCounter);
}

namespace {
// Writes all bytes to the descriptor; false on the first failure.
bool WriteAll(int fd, const char* p, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, p, length);
        // An interrupted write is retried; a write of zero bytes counts as failure, so the loop
        // cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        length -= size_t(n);
    }
    return true;
}
}  // namespace

bool LoadSave_WriteFile(const char* path, const void* data, int length)
{
    // Length 0 with null data is allowed and writes an empty file.
    if (!path || !*path || length < 0 || (length > 0 && !data)) return false;
    // A file that is a link is written where the link points.
    std::string target = path;
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        // When realpath fails the target stays the link's own path, and the rename then replaces
        // the link itself with a file.
        if (char* real = realpath(path, nullptr)) {
            target = real;
            free(real);
        }
    }
    // The bytes go to a new file beside the target, which then replaces it
    // in one step: a write that fails half-way (a full disk, the process
    // ended) leaves the old file whole instead of a cut one.  What an ended
    // process left of an earlier save of this file goes first.
    struct InFlight {
        // Counts the write from before the temporary exists until return, on every exit path.
        InFlight() { LoadSave_WriteBegins(); }
        ~InFlight() { LoadSave_WriteEnds(); }
    } inFlight;
    char tempPath[LOADSAVE_PATH_MAX + 32];
    LoadSave_TemporaryFor(target.c_str(), tempPath, sizeof tempPath);
    const std::string temp = tempPath;
    // O_EXCL never opens an existing file: a name that already exists fails the write instead of
    // being overwritten.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        perror("_WriteFile");
        return false;
    }
    // An existing file keeps its permission bits.
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 07777);
    bool ok = WriteAll(fd, static_cast<const char*>(data), size_t(length));
    // fsync comes before the rename so the new bytes are on disk before the name points at them;
    // each step still runs after an earlier one fails.
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    // Within one folder, rename replaces the target in one step on POSIX.
    if (ok && rename(temp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) {
        perror("_WriteFile");
        // On any failure the temporary goes and the old target is untouched.
        unlink(temp.c_str());
    }
    return ok;
}

void* LoadSave_ReadSaveFile(const char* name, int* length, bool image)
{
    char path[LOADSAVE_PATH_MAX];
    // A name outside the save area maps to "", and the read then fails and logs.
    LoadSave_MapToSaveArea(path, sizeof path, name);
    return LoadSave_ReadFile(path, length, image);
}

void* LoadSave_ReadBundleFile(const char* name, int* length, bool image)
{
    // An existing file path is read as given, before any bundle mapping.
    if (IsFile(name)) return LoadSave_ReadFile(name, length, image);
    char path[LOADSAVE_PATH_MAX];
    LoadSave_MapToBundle(path, sizeof path, name);
    return LoadSave_ReadFile(path, length, image);
}

void LoadSave_BundleReadPath(const char* name, char* path, size_t size)
{
    if (!path || size == 0) return;
    // Same rule as LoadSave_ReadBundleFile: an existing file as given, else the bundle mapping,
    // which may be "".
    if (IsFile(name)) {
        snprintf(path, size, "%s", name);
        return;
    }
    LoadSave_MapToBundle(path, size, name);
}

int64_t LoadSave_FileSize(const char* path)
{
    struct stat st;
    // -1 for null, empty, missing or non-regular paths.
    if (!path || !*path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return int64_t(st.st_size);
}

void File_CreateParentDirectories(const char* path)
{
    if (!path) return;
    char folder[LOADSAVE_PATH_MAX];
    // Copies at most LOADSAVE_PATH_MAX - 1 bytes; "/a/b/c.txt" creates "/a/b", and "/c.txt" leaves
    // an empty folder and creates nothing.
    size_t n = strnlen(path, sizeof folder - 1);
    memcpy(folder, path, n);
    folder[n] = '\0';
    // The last backslash wins; only a path without one is cut at its last '/'.
    char* cut = strrchr(folder, '\\');
    if (!cut) cut = strrchr(folder, '/');
    if (!cut) return;
    *cut = '\0';
    if (folder[0]) File_CreateDirectories(folder);
}

bool LoadSave_WriteSaveFile(const char* name, const void* bytes, int length)
{
    char path[LOADSAVE_PATH_MAX];
    LoadSave_MapToSaveArea(path, sizeof path, name);
    // A name that cannot map to the save area is refused before any folder is made.
    if (!path[0]) return false;
    File_CreateParentDirectories(path);
    return LoadSave_WriteFile(path, bytes, length);
}

bool LoadSave_SaveFileExists(const char* name)
{
    if (!name) return false;
    char path[LOADSAVE_PATH_MAX];
    LoadSave_MapToSaveArea(path, sizeof path, name);
    return IsFile(path);
}

bool LoadSave_BundleFileExists(const char* name)
{
    if (!name) return false;
    char path[LOADSAVE_PATH_MAX];
    LoadSave_MapToBundle(path, sizeof path, name);
    return IsFile(path);
}

bool LoadSave_Locate(const char* name, char* path, size_t size)
{
    // The save area is tried before the bundle, so a saved copy shadows the bundled one; path is
    // untouched when neither exists.
    if (LoadSave_SaveFileExists(name)) {
        LoadSave_MapToSaveArea(path, size, name);
        return true;
    }
    if (LoadSave_BundleFileExists(name)) {
        LoadSave_MapToBundle(path, size, name);
        return true;
    }
    return false;
}

void* LoadSave_ReadGameFile(const char* name, int* length)
{
    // Same order as LoadSave_Locate; null when neither area has the file.
    if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, length);
    if (LoadSave_BundleFileExists(name)) return LoadSave_ReadBundleFile(name, length);
    return nullptr;
}

bool LoadSave_DeleteFile(const char* name)
{
    if (!name) return false;
    char path[LOADSAVE_PATH_MAX];
    LoadSave_MapToSaveArea(path, sizeof path, name);
    // Only save-area paths are removed, never bundle files; remove also deletes an empty folder.
    return path[0] && remove(path) == 0;
}

int32_t LoadSave_ExtractZip(const char* archive, char* names, int32_t slots, int32_t slotSize,
                            const char* directory)
{
    // Passes the arguments on in Command_ExtractZip's own order.
    return Command_ExtractZip(archive, directory, slots, slotSize, names);
}

// ---------------------------------------------------------------------------
// Whitelist

FileWhitelistEntry* g_FileWhitelist = nullptr;

void FileWhitelist_Add(FileWhitelistEntry** list, const char* path, bool isPrefix)
{
    if (!list || !path) return;
    // Entries are pushed at the head, so the newest is tested first; duplicates are kept, and the
    // path is copied.
    FileWhitelistEntry* e = static_cast<FileWhitelistEntry*>(MEM_ALLOC(sizeof(FileWhitelistEntry), true));
    e->path = String_Duplicate(path);
    e->isPrefix = isPrefix;
    e->next = *list;
    *list = e;
}

static bool MatchEntry(const FileWhitelistEntry* e, const char* path)
{
    // A prefix entry compares only as many characters as it has; a whole entry compares with
    // utf8_compare_nocase.
    if (e->isPrefix) return utf8_compare_n(path, e->path, utf8_length(e->path)) == 0;
    return utf8_compare_nocase(path, e->path) == 0;
}

bool FileWhitelist_Match(const FileWhitelistEntry* list, const char* path)
{
    if (!path) return false;
    for (const FileWhitelistEntry* e = list; e; e = e->next)
        if (MatchEntry(e, path)) return true;
    return false;
}

bool FileWhitelist_HasPrefix(const FileWhitelistEntry* list, const char* path)
{
    if (!path) return false;
    // Only prefix entries are considered here.
    for (const FileWhitelistEntry* e = list; e; e = e->next)
        if (e->isPrefix && MatchEntry(e, path)) return true;
    return false;
}

// Frees each entry and its copied path and leaves the list null; list itself must not be null.
void FileWhitelist_Free(FileWhitelistEntry** list)
{
    while (FileWhitelistEntry* e = *list) {
        *list = e->next;
        MEM_FREE(e->path);
        MEM_FREE(e);
    }
}

// ---------------------------------------------------------------------------
// Buffered handles

// The handle keeps the file's bytes in a growable block (what a grow-kind
// binary buffer of alignment 1 does) with one zero byte beyond the used part,
// so that number parsing never reads past the data.
struct LoadSaveFile {
    // Capacity bytes; data[used] is always 0.
    uint8_t* data;
    int used;
    int capacity;
    // Fseek keeps it within 0..used, but fgetc may move it past used.
    int position;
    bool text;
    // Set when the mode can write; name is then the name that close saves to.
    bool write;
    char* name;
};

namespace {
void Reserve(LoadSaveFile* f, int needed)
{
    // Always keeps one byte beyond needed for the terminator: from 0, needed 100 goes 64, then
    // 128.
    if (needed + 1 <= f->capacity) return;
    int capacity = f->capacity ? f->capacity : 64;
    while (capacity < needed + 1) capacity = capacity > 0x3FFFFFFF ? 0x7FFFFFFF : capacity * 2;
    MEM_RESIZE(&f->data, size_t(capacity));
    f->capacity = capacity;
}

void WriteBytes(LoadSaveFile* f, const void* src, int n)
{
    if (n <= 0) return;
    // A write that would take the position past 0x7FFFFFFE is dropped whole.
    if (f->position > 0x7FFFFFFE - n) return;
    Reserve(f, f->position + n);
    memcpy(f->data + f->position, src, size_t(n));
    f->position += n;
    if (f->position > f->used) f->used = f->position;
    f->data[f->used] = 0;
}
}  // namespace

LoadSaveFile* LoadSave_fopen(const char* name, const char* mode)
{
    if (!name || !mode) return nullptr;
    // "r" and "a" load the existing bytes, "a" also starts at their end; "w", "a" or "+" make
    // close save; "w" alone starts empty; "t" marks text.
    bool read = strchr(mode, 'r') || strchr(mode, 'a');
    bool append = strchr(mode, 'a') != nullptr;
    bool write = strchr(mode, 'w') || append || strchr(mode, '+');
    bool text = strchr(mode, 't') != nullptr;

    uint8_t* bytes = nullptr;
    int length = 0;
    if (read) {
        // The bundle, or a path that is a file as given, comes before the save area here.
        if (LoadSave_BundleFileExists(name) || IsFile(name))
            bytes = static_cast<uint8_t*>(LoadSave_ReadBundleFile(name, &length));
        if (!bytes && LoadSave_SaveFileExists(name))
            bytes = static_cast<uint8_t*>(LoadSave_ReadSaveFile(name, &length));
    }
    // Reading a missing file fails; a writing mode gets an empty handle instead.
    if (!bytes && !write) return nullptr;

    LoadSaveFile* f = static_cast<LoadSaveFile*>(MEM_ALLOC(sizeof(LoadSaveFile), true));
    Reserve(f, length);
    if (bytes) {
        if (length > 0) memcpy(f->data, bytes, size_t(length));
        f->used = length;
        MEM_FREE(bytes);
        // Text mode starts after a UTF-8 byte-order mark, which stays in the data and is saved
        // back at close.
        if (text && length > 2 && memcmp(f->data, "\xEF\xBB\xBF", 3) == 0) f->position = 3;
        if (append) f->position = f->used;
    }
    f->data[f->used] = 0;
    f->text = text;
    if (write) {
        f->write = true;
        f->name = String_Duplicate(name);
    }
    return f;
}

bool LoadSave_fclose(LoadSaveFile* f)
{
    if (!f) return true;
    bool ok = true;
    // Saves all used bytes to the save area under the open name; the memory is freed either way;
    // false only when that save fails.
    if (f->write && f->name) ok = LoadSave_WriteSaveFile(f->name, f->data, f->used);
    MEM_FREE(f->name);
    MEM_FREE(f->data);
    MEM_FREE(f);
    return ok;
}

// Frees the handle without saving anything.
void LoadSave_fdiscard(LoadSaveFile* f)
{
    if (!f) return;
    MEM_FREE(f->name);
    MEM_FREE(f->data);
    MEM_FREE(f);
}

// No name and no write flag, so closing it never saves.
LoadSaveFile* LoadSave_fopenFromMemory(const void* bytes, int length, bool text)
{
    if (length < 0 || (length > 0 && !bytes)) return nullptr;
    LoadSaveFile* f = static_cast<LoadSaveFile*>(MEM_ALLOC(sizeof(LoadSaveFile), true));
    Reserve(f, length);
    if (length > 0) memcpy(f->data, bytes, size_t(length));
    f->used = length;
    f->data[f->used] = 0;
    f->text = text;
    return f;
}

int LoadSave_ftell(LoadSaveFile* f) { return f ? f->position : 0; }

// Whence 0 start, 1 current, 2 end; the result is clamped to 0..used: used 10, position 4, offset
// -6 from current gives 0; an unknown whence leaves the position.
int LoadSave_fseek(LoadSaveFile* f, int offset, int whence)
{
    if (!f) return 0;
    long long base;
    switch (whence) {
    case 0: base = 0; break;
    case 1: base = f->position; break;
    case 2: base = f->used; break;
    default: return f->position;
    }
    long long pos = base + offset;
    if (pos < 0) pos = 0;
    if (pos > f->used) pos = f->used;
    f->position = int(pos);
    return f->position;
}

bool LoadSave_feof(LoadSaveFile* f) { return !f || f->position >= f->used; }

bool LoadSave_feoln(LoadSaveFile* f)
{
    // True at the end or before a CR or LF; nothing is consumed.
    if (LoadSave_feof(f)) return true;
    uint8_t c = f->data[f->position];
    return c == '\r' || c == '\n';
}

int LoadSave_fgetc(LoadSaveFile* f)
{
    if (!f) return -1;
    if (f->position >= f->used) {
        // Past the end the position still moves on, so that a reader that
        // counts its steps stays in step.
        if (f->position < 0x7FFFFFFF) ++f->position;
        return -1;
    }
    // Bytes are returned signed: 0x80..0xFF give -128..-1, so a 0xFF byte gives -1, the same value
    // as the end.
    return static_cast<int8_t>(f->data[f->position++]);
}

int LoadSave_freadReal(LoadSaveFile* f, double* value)
{
    if (value) *value = 0;
    if (!f || f->position >= f->used) return 0;
    int start = f->position;
    while (f->position < f->used) {
        uint8_t c = f->data[f->position];
        // Skips ASCII blanks only; bytes from 0x80 end the skip.
        if (c >= 0x80 || !isspace(c)) break;
        ++f->position;
    }
    const char* from = reinterpret_cast<const char*>(f->data + f->position);
    char* end = nullptr;
    // The zero byte at data[used] stops strtod at the end of the data.
    double v = strtod(from, &end);
    if (end > from) {
        f->position += int(end - from);
        if (value) *value = v;
    }
    // Counts skipped blanks even when no number follows: "  3.5x" sets 3.5 and returns 5; "  x"
    // returns 2 with value 0.
    return f->position - start;
}

size_t LoadSave_fread(void* dst, size_t size, size_t count, LoadSaveFile* f)
{
    if (!f || !dst || size == 0) return 0;
    size_t left = f->used > f->position ? size_t(f->used - f->position) : 0;
    // Whole items only: 10 bytes left, size 4 and count 5 copy 2 items, 8 bytes.
    size_t items = count < left / size ? count : left / size;
    memcpy(dst, f->data + f->position, items * size);
    f->position += int(items * size);
    return items;
}

size_t LoadSave_fwrite(const void* src, size_t size, size_t count, LoadSaveFile* f)
{
    // Refuses a total above 0x7FFFFFFE bytes; an accepted write returns count.
    if (!f || !src || size == 0 || count > 0x7FFFFFFE / size) return 0;
    WriteBytes(f, src, int(size * count));
    return count;
}

int LoadSave_fputsText(LoadSaveFile* f, const char* text)
{
    if (!f || !text) return 0;
    int written = 0;
    for (const char* p = text; *p; ++p) {
        // A LF without a CR before it becomes CRLF and a CRLF stays: "a\nb\r\n" writes
        // "a\r\nb\r\n" and returns 6.
        if (*p == '\n' && (p == text || p[-1] != '\r')) {
            WriteBytes(f, "\r\n", 2);
            written += 2;
        } else {
            WriteBytes(f, p, 1);
            ++written;
        }
    }
    return written;
}

// The handle's own block, zero-terminated at used; it changes with later writes and is freed at
// close.
const uint8_t* LoadSave_fdata(LoadSaveFile* f, int* used)
{
    if (used) *used = f ? f->used : 0;
    return f ? f->data : nullptr;
}
