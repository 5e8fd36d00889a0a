#pragma once
// Asynchronous buffer saves and loads.  buffer_save_async and
// buffer_load_async queue one file each, either at once (group "default") or
// gathered between buffer_async_group_begin and buffer_async_group_end into
// one request for a named group.  A request is an ASYNC_SAVE_LOAD_REQ_CONTEXT
// on the asynchronous request list (Files/IO/IO_Async.h): the next dispatch
// writes or reads its files, then raises the Save/Load asynchronous event
// (subtype 72) with {"id", "status", "error"} as async_load.
//
// Files of a group live in the folder of the group's name inside the save
// area ("default/<name>" for single requests).  Saves copy their bytes when
// they are requested; loads write into their buffer at the dispatch.  A
// buffer deleted before that is left alone (its file counts as failed).
//
// Group misuse (a second begin, a bad name, an end without begin, an empty
// group, mixing saves and loads, mixing bundle and save-area loads) is a
// fatal script error.  Main thread only.

#include <cstdint>

#include "Files/IO/IO_Async.h"

class IBuffer;
struct RValue;

// Event subtype of a finished save or load request.
constexpr int ASYNC_EVENT_SAVE_LOAD = 72;

// One file of a request.
struct AsyncBufferFile {
    AsyncBufferFile* next;
    IBuffer* buffer;      // loads: the buffer to read into; null once it was deleted
    char* fileName;       // owned copy
    uint8_t* savedBytes;  // saves: owned copy of the bytes to write
    int32_t size;         // saves: the saved bytes; loads: the size passed to the copy (-1 the whole file)
    int32_t offset;       // saves: where the bytes were taken; loads: where they go
};

class ASYNC_SAVE_LOAD_REQ_CONTEXT : public HTTP_REQ_CONTEXT {
public:
    // Queued at the head of the request list with a new request id; owns the
    // entries and copies the group name.
    ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncBufferFile* files, const char* groupName, bool isSave, bool fromGroup);
    ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override;

    AsyncBufferFile* m_pFiles;
    char* m_pGroupName;
    bool m_isSave;
    int32_t m_status = 1;  // 0 once a file failed
    int32_t m_error = 0;
    bool m_fromGroup;
};

// The built-ins' work; results as the built-ins return them.  A save or load
// of a buffer id that names no buffer, or of a region outside the buffer,
// reports "<builtin>: invalid buffer or region" (non-fatal) and gives -1.
int32_t BufferAsync_Save(int32_t bufferId, const char* name, int32_t offset, int32_t size);
int32_t BufferAsync_Load(int32_t bufferId, const char* name, int32_t offset, int32_t size);
void BufferAsync_GroupBegin(const char* name);
int32_t BufferAsync_GroupOption(const char* option, const RValue* value);
int32_t BufferAsync_GroupEnd();

// The stored options (nothing else in the runner reads them).
struct BufferAsyncOptions {
    const char* subtitle;
    const char* slotTitle;
    bool showDialog;
    int32_t savePadIndex;
    int32_t saveSlotSize;
};
BufferAsyncOptions BufferAsync_GetOptions();
// The open group's name, or null.
const char* BufferAsync_OpenGroup();

// The buffer table calls this before it destroys a buffer: pending and
// queued loads forget it.
void BufferAsync_ForgetBuffer(const IBuffer* buffer);
// Closes the group and frees the pending entries and the options (tests,
// end of the game).  Queued requests stay on the request list.
void BufferAsync_Reset();
