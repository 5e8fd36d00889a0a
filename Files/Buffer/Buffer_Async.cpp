/*
 * Queues asynchronous buffer saves and loads and turns them into ASYNC_SAVE_LOAD_REQ_CONTEXT
 * requests on the asynchronous request list. Each call adds an entry to a pending save list or a
 * pending load list. With no open group, the call makes a request for "default" at once; with a
 * group open, the request waits for BufferAsync_GroupEnd. MakeRequest hands the pending entries to
 * the request and clears both lists. At dispatch, Worker writes or reads every file of the
 * request, and Result builds the event map.
 */
#include "Files/Buffer/Buffer_Async.h"

#include <cstdio>
#include <cstring>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"

namespace {

// The group state.
char* g_openGroup = nullptr;
AsyncBufferFile* g_pendingSaves = nullptr;  // newest first
// Loads are pushed at the head too, so both lists, and every request made from them, hold their
// files newest first.
AsyncBufferFile* g_pendingLoads = nullptr;
// Option values kept only for BufferAsync_GetOptions: -1 means unset, and BufferAsync_Reset
// restores these defaults.
char* g_subtitle = nullptr;
char* g_slotTitle = nullptr;
bool g_showDialog = true;
int32_t g_savePadIndex = -1;
int32_t g_saveSlotSize = -1;

// Turns null into "", so every owned name in this file is a real string that MEM_FREE can release.
char* Copy(const char* text) { return String_Duplicate(text ? text : ""); }

// Frees a whole chain together with each entry's name and saved bytes; the buffers are not owned
// and stay.
void FreeFiles(AsyncBufferFile* file)
{
    while (file) {
        AsyncBufferFile* next = file->next;
        MEM_FREE(file->fileName);
        MEM_FREE(file->savedBytes);
        MEM_FREE(file);
        file = next;
    }
}

int32_t CountFiles(const AsyncBufferFile* file)
{
    int32_t n = 0;
    for (; file; file = file->next) ++n;
    return n;
}

AsyncBufferFile* NewFile(IBuffer* buffer, const char* name, int32_t size, int32_t offset)
{
    // The block is allocated zero-filled and then fully assigned, so savedBytes and next start
    // null.
    auto* file = static_cast<AsyncBufferFile*>(MEM_ALLOC(sizeof(AsyncBufferFile), true));
    *file = AsyncBufferFile{nullptr, buffer, Copy(name), nullptr, size, offset};
    return file;
}

void ForgetIn(AsyncBufferFile* file, const IBuffer* buffer)
{
    // Only the pointer is cleared; LoadFile then skips the entry and reports it as failed.
    for (; file; file = file->next)
        if (file->buffer == buffer) file->buffer = nullptr;
}

// --- The request's callbacks -------------------------------------------------------------------------

int Result(HTTP_REQ_CONTEXT* context, void*, int* mapId)
{
    auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(context);
    *mapId = DsMap_CreateFromEntries(3, "id", double(request->m_id), static_cast<const char*>(nullptr), "status",
                                     double(request->m_status), static_cast<const char*>(nullptr), "error",
                                     double(request->m_error), static_cast<const char*>(nullptr));
    return ASYNC_EVENT_SAVE_LOAD;
}

// "group/name" into out; false when it does not fit.
bool JoinPath(char* out, size_t size, const char* group, const char* name)
{
    // snprintf returns the length it would have written. For size 8, "ab" and "cdefg" need 8
    // characters plus the NUL, so n is 8 and the join is refused.
    const int n = snprintf(out, size, "%s/%s", group, name);
    return n >= 0 && size_t(n) < size;
}

bool SaveFile(const char* group, const AsyncBufferFile* file)
{
    char folder[LOADSAVE_PATH_MAX], path[LOADSAVE_PATH_MAX];
    LoadSave_MapToSaveArea(folder, sizeof folder, group);
    // An empty folder means the group could not be mapped into the save area, and the file counts
    // as failed.
    if (!folder[0] || !JoinPath(path, sizeof path, folder, file->fileName)) return false;
    return LoadSave_WriteSaveFile(path, file->savedBytes, file->size);
}

// The bytes of the group's file, else of the bare name: save area first,
// then the bundle.  Null when neither exists or the read failed.
void* ReadFile(const char* group, const char* name, int* length)
{
    char path[LOADSAVE_PATH_MAX];
    // The group path is tried first. A join that does not fit still falls through to the bare
    // name.
    if (JoinPath(path, sizeof path, group, name)) {
        if (LoadSave_SaveFileExists(path)) return LoadSave_ReadSaveFile(path, length);
        if (LoadSave_BundleFileExists(path)) return LoadSave_ReadBundleFile(path, length);
    }
    if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, length);
    if (LoadSave_BundleFileExists(name)) return LoadSave_ReadBundleFile(name, length);
    return nullptr;
}

bool LoadFile(const char* group, const AsyncBufferFile* file)
{
    // A buffer deleted since the request was made is not touched.
    if (!file->buffer) return false;
    int length = 0;
    void* bytes = ReadFile(group, file->fileName, &length);
    if (!bytes) return false;
    // A size of -1 copies the whole file, and the last flag lets the buffer grow as the header
    // describes.
    IBuffer::CopyMemoryToBuffer(file->buffer, bytes, length, 0, file->size, file->offset, true, false, false);
    MEM_FREE(bytes);
    return true;
}

// The work of a request, done inside the dispatch that finds it.
void Worker(HTTP_REQ_CONTEXT* context)
{
    auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(context);
    // A request that is dispatched again after it finished does no file work a second time.
    if (request->m_state == ASYNC_STATE_COMPLETE) return;
    for (const AsyncBufferFile* file = request->m_pFiles; file; file = file->next) {
        const bool ok = request->m_isSave ? SaveFile(request->m_pGroupName, file)
                                          : LoadFile(request->m_pGroupName, file);
        // A failure does not stop the loop: the remaining files are still tried, and only saves
        // name the file on the console.
        if (!ok) {
            request->m_status = 0;
            // The game hears of it through the event's status; the console
            // says which file.
            if (request->m_isSave)
                gMainConsole->Output("Could not write %s/%s\n", request->m_pGroupName ? request->m_pGroupName : "",
                                     file->fileName ? file->fileName : "");
        }
    }
    request->m_state = ASYNC_STATE_COMPLETE;
}

// --- Requests ---------------------------------------------------------------------------------------

int32_t MakeRequest(bool isSave, AsyncBufferFile* files, const char* group, bool fromGroup)
{
    // The request owns the entries from here on.
    g_pendingSaves = nullptr;
    // Both lists are cleared, not just the one passed in, because the request now owns the chain.
    g_pendingLoads = nullptr;
    auto* request = new ASYNC_SAVE_LOAD_REQ_CONTEXT(files, group, isSave, fromGroup);
    return request->m_id;
}

int32_t MakeLoadRequest(const char* group, bool fromGroup)
{
    AsyncBufferFile* files = g_pendingLoads;
    int32_t inBundle = 0;
    // Only the bare name is checked against the bundle. With 3 files, 1 in the bundle is refused
    // (0 < 1 < 3); 0 or 3 is accepted.
    for (const AsyncBufferFile* file = files; file; file = file->next) {
        gMainConsole->Output("LOAD: checking file %s\n", file->fileName);
        if (LoadSave_BundleFileExists(file->fileName)) ++inBundle;
    }
    const int32_t count = CountFiles(files);
    gMainConsole->Output("LOAD: numFiles %d, numBundleFiles %d\n", count, inBundle);
    if (inBundle > 0 && inBundle < count) {
        ScriptError("Do not mix buffer loads from bundle and savedata in one group.");
        // The entries go: no request will ever own them.
        g_pendingLoads = nullptr;
        FreeFiles(files);
        return -1;
    }
    return MakeRequest(false, files, group, fromGroup);
}

// A buffer region the request may use: saves take [offset, offset + size)
// inside the buffer; loads write from an offset inside it (any size, -1 the
// whole file: the buffer grows).
IBuffer* CheckedBuffer(const char* builtin, int32_t id, int32_t offset, int32_t size, bool save)
{
    // For a 100-byte buffer, a save at offset 90 with size 20 needs 110 bytes and is refused. A
    // load at offset 100 passes, because offset may equal the size. int64_t keeps offset + size
    // from overflowing.
    IBuffer* buffer = Buffer_Get(id);
    bool ok = buffer && offset >= 0 && offset <= buffer->m_Size;
    if (ok && save) ok = size >= 0 && int64_t(offset) + size <= buffer->m_Size;
    if (ok) return buffer;
    char message[128];
    snprintf(message, sizeof message, "%s: invalid buffer or region", builtin);
    Error_Report(message, false);
    return nullptr;
}

}  // namespace

// --- The request ------------------------------------------------------------------------------------

ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncBufferFile* files, const char* groupName, bool isSave,
                                                         bool fromGroup)
    : HTTP_REQ_CONTEXT(nullptr, 0, Result, nullptr, nullptr, false), m_pFiles(files),
      m_pGroupName(Copy(groupName)), m_isSave(isSave), m_fromGroup(fromGroup)
{
    m_pProgress = Worker;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT::~ASYNC_SAVE_LOAD_REQ_CONTEXT()
{
    FreeFiles(m_pFiles);
    MEM_FREE(m_pGroupName);
}

// --- Built-ins' work --------------------------------------------------------------------------------

int32_t BufferAsync_Save(int32_t bufferId, const char* name, int32_t offset, int32_t size)
{
    IBuffer* buffer = CheckedBuffer("buffer_save_async", bufferId, offset, size, true);
    if (!buffer) return -1;
    if (g_pendingLoads) ScriptError("mixing async save and loads in the same group");
    AsyncBufferFile* file = NewFile(buffer, name, size, offset);
    // At least one byte is allocated, so a zero-size save still owns a block for FreeFiles to
    // release.
    file->savedBytes = static_cast<uint8_t*>(MEM_ALLOC(size_t(size > 0 ? size : 1), false));
    if (size > 0) memcpy(file->savedBytes, buffer->m_pData + offset, size_t(size));
    // A save never touches its buffer again, so deleting the buffer cannot affect the queued save.
    file->buffer = nullptr;  // a save keeps only its copy
    file->next = g_pendingSaves;
    g_pendingSaves = file;
    // Inside a group, -1 is returned; the group's id comes from BufferAsync_GroupEnd.
    if (g_openGroup) return -1;
    return MakeRequest(true, g_pendingSaves, "default", false);
}

int32_t BufferAsync_Load(int32_t bufferId, const char* name, int32_t offset, int32_t size)
{
    IBuffer* buffer = CheckedBuffer("buffer_load_async", bufferId, offset, size, false);
    if (!buffer) return -1;
    // Unlike a save, a load is refused and not queued while saves are pending.
    if (g_pendingSaves) {
        ScriptError("mixing async save and loads in the same group");
        return -1;
    }
    AsyncBufferFile* file = NewFile(buffer, name, size, offset);
    file->next = g_pendingLoads;
    g_pendingLoads = file;
    if (g_openGroup) return -1;
    return MakeLoadRequest("default", false);
}

void BufferAsync_GroupBegin(const char* name)
{
    if (g_openGroup) {
        ScriptError("only one buffer group at a time");
        return;
    }
    // A null name passes this check and becomes the group "".
    if (name && strpbrk(name, " \t\r\n\\/")) {
        ScriptError("Group name should not contain whitespace or slash characters.");
        return;
    }
    g_openGroup = Copy(name);
}

int32_t BufferAsync_GroupOption(const char* option, const RValue* value)
{
    if (!option) return 0;
    // The old text is freed before the new copy replaces it.
    auto replace = [&](char** text) {
        MEM_FREE(*text);
        *text = Copy(Argument_GetString(value, 0));
        return 1;
    };
    if (strcmp(option, "subtitle") == 0) return replace(&g_subtitle);
    if (strcmp(option, "slottitle") == 0) return replace(&g_slotTitle);
    if (strcmp(option, "showdialog") == 0) {
        g_showDialog = Argument_GetBool(value, 0);
        return 1;
    }
    // Only subtitle, slottitle and showdialog return 1; the other options, recognised or not,
    // return 0.
    if (strcmp(option, "temprloc") == 0) {
        FileWhitelist_Add(&g_FileWhitelist, Argument_GetString(value, 0), true);
    } else if (strcmp(option, "savepadindex") == 0) {
        g_savePadIndex = Argument_GetInt32(value, 0);
    } else if (strcmp(option, "saveslotsize") == 0) {
        g_saveSlotSize = Argument_GetInt32(value, 0);
    } else {
        gMainConsole->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option);
    }
    return 0;
}

int32_t BufferAsync_GroupEnd()
{
    if (!g_openGroup) {
        ScriptError("no matching buffer_group_begin");
        return -1;
    }
    int32_t id = -1;
    // When both lists hold entries, the loads are requested and the pending saves are discarded.
    if (g_pendingLoads) {
        FreeFiles(g_pendingSaves);
        g_pendingSaves = nullptr;
        id = MakeLoadRequest(g_openGroup, true);
    } else if (g_pendingSaves) {
        id = MakeRequest(true, g_pendingSaves, g_openGroup, true);
    } else {
        ScriptError("no content in group to save");
    }
    // The group is closed whatever the outcome, so a failed end still allows a new begin.
    MEM_FREE(g_openGroup);
    g_openGroup = nullptr;
    return id;
}

BufferAsyncOptions BufferAsync_GetOptions()
{
    return BufferAsyncOptions{g_subtitle, g_slotTitle, g_showDialog, g_savePadIndex, g_saveSlotSize};
}

const char* BufferAsync_OpenGroup() { return g_openGroup; }

void BufferAsync_ForgetBuffer(const IBuffer* buffer)
{
    if (!buffer) return;
    ForgetIn(g_pendingLoads, buffer);
    // Pending saves are skipped because their buffer pointer is already null. dynamic_cast passes
    // over requests of other kinds on the list.
    for (HTTP_REQ_CONTEXT* context = AsyncRequestList; context; context = context->m_pNext)
        if (auto* request = dynamic_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(context)) ForgetIn(request->m_pFiles, buffer);
}

void BufferAsync_Reset()
{
    MEM_FREE(g_openGroup);
    g_openGroup = nullptr;
    // Pending entries are freed here because no request has taken ownership of them yet.
    FreeFiles(g_pendingSaves);
    FreeFiles(g_pendingLoads);
    g_pendingSaves = g_pendingLoads = nullptr;
    MEM_FREE(g_subtitle);
    MEM_FREE(g_slotTitle);
    g_subtitle = g_slotTitle = nullptr;
    g_showDialog = true;
    g_savePadIndex = g_saveSlotSize = -1;
}
