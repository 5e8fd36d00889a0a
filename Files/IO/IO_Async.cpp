/*
 * Request contexts form one singly linked list, with one id counter behind it. Each constructor
 * takes an id and links itself into the list. HTTP producers pass that id to the platform client,
 * and HTTP_RequestComplete later finds the context by the id and fills in its status, headers, url
 * and body. Posted results are contexts marked complete as soon as they are made. A posted map
 * result carries an AsyncMapResult payload that its deliver and cleanup callbacks share: the pump
 * destroys the map once it has been handed over, and the cleanup destroys it only when it never
 * was.
 */
#include "Files/IO/IO_Async.h"

#include <cstring>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/RValue.h"
#include "Files/Support/DS_Map.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

HTTP_REQ_CONTEXT* AsyncRequestList = nullptr;

namespace {
// The constructor and AsyncRequest_TakeId share this counter, so contexts and id-only requests
// draw from one sequence and never get the same id.
int g_requestCounter = 0;
}  // namespace

int AsyncRequest_NextId() { return g_requestCounter; }
// Post-increment: with the counter at 5 this returns 5 and leaves 6 for the next context or taker.
int AsyncRequest_TakeId() { return g_requestCounter++; }

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, int bufferSize, AsyncResultCallback result,
                                   AsyncCleanupCallback cleanup, void* userData, bool appendAtTail)
    : m_pResult(result), m_pCleanup(cleanup), m_pUserData(userData), m_id(g_requestCounter++),
      m_headerMap(DsMap_Create()), m_bufferSize(bufferSize > 0 ? bufferSize : 0)
{
    // A null url, as posted results pass, leaves m_pURL null.
    if (url) m_pURL = String_Duplicate(url);
    if (m_bufferSize > 0) {
        m_pBuffer = static_cast<uint8_t*>(MEM_ALLOC(size_t(m_bufferSize), false));
        memset(m_pBuffer, 0xFF, size_t(m_bufferSize));
    }
    // Appending walks the whole list, one step per queued context; an empty list takes the head
    // branch in either case.
    if (appendAtTail && AsyncRequestList) {
        HTTP_REQ_CONTEXT* last = AsyncRequestList;
        while (last->m_pNext) last = last->m_pNext;
        last->m_pNext = this;
    } else {
        m_pNext = AsyncRequestList;
        AsyncRequestList = this;
    }
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    MEM_FREE(m_pBuffer);
    MEM_FREE(m_pURL);
    // Only an id that still names a live map is destroyed, so a negative or already destroyed id
    // is left alone.
    if (m_headerMap >= 0 && DsMap_Get(m_headerMap)) DsMap_Destroy(m_headerMap);
}

void HTTP_REQ_CONTEXT::ParseHeaders(const char* text)
{
    if (!text) return;
    CDS_Map* map = DsMap_Get(m_headerMap);
    if (!map) return;
    const char* line = text;
    while (*line) {
        // The last line may lack CR LF and then runs to the NUL. An empty line between two CR LF
        // pairs has length 0, finds no split and adds nothing.
        const char* end = strstr(line, "\r\n");
        size_t length = end ? size_t(end - line) : strlen(line);
        // The first ": " inside this line splits name from value.
        const char* split = nullptr;
        // The bound p + 1 < line + length keeps both p[0] and p[1] inside this line, so a ": "
        // never straddles the CR LF. For example, "Host: a" splits at offset 4, giving name "Host"
        // and value "a".
        for (const char* p = line; p + 1 < line + length; ++p) {
            if (p[0] == ':' && p[1] == ' ') {
                split = p;
                break;
            }
        }
        if (split) {
            RValue key = RValue_MakeUndefined(), value = RValue_MakeUndefined();
            RValue_SetStringLength(&key, line, size_t(split - line));
            // A line that ends just after ": " gives an empty value.
            RValue_SetStringLength(&value, split + 2, size_t(line + length - (split + 2)));
            map->Add(&key, &value);  // a name already present keeps its first value
            RValue_Release(&key);
            RValue_Release(&value);
        }
        // Without a CR LF this was the last line; otherwise the next line starts after those two
        // bytes.
        if (!end) break;
        line = end + 2;
    }
}

void AsyncRequest_Unlink(HTTP_REQ_CONTEXT* context)
{
    // Walking the link pointers rather than the contexts means unlinking the head needs no special
    // case. A context that is not on the list is left untouched.
    for (HTTP_REQ_CONTEXT** link = &AsyncRequestList; *link; link = &(*link)->m_pNext) {
        if (*link != context) continue;
        *link = context->m_pNext;
        context->m_pNext = nullptr;
        return;
    }
}

// --- HTTP -------------------------------------------------------------------------------------

int HTTP_Get(const char* url, int, AsyncResultCallback result, AsyncCleanupCallback cleanup, void* userData)
{
    HTTP_REQ_CONTEXT* context = new HTTP_REQ_CONTEXT(url, HTTP_BODY_BUFFER_SIZE, result, cleanup, userData, false);
    int id = context->m_id;
    // The platform client refers to the request only by this id when it reports back through
    // HTTP_RequestComplete.
    Mac_HttpGet(url, id);
    return id;
}

int HTTP_Post(const char* url, const char* post, AsyncResultCallback result, AsyncCleanupCallback cleanup,
              void* userData)
{
    HTTP_REQ_CONTEXT* context = new HTTP_REQ_CONTEXT(url, HTTP_BODY_BUFFER_SIZE, result, cleanup, userData, false);
    int id = context->m_id;
    Mac_HttpPost(url, post, id);
    return id;
}

int HTTP_Request(const char* url, const char* method, const char* headers, const char* body,
                 AsyncResultCallback result, AsyncCleanupCallback cleanup, void* userData, int bodyLength)
{
    HTTP_REQ_CONTEXT* context = new HTTP_REQ_CONTEXT(url, HTTP_BODY_BUFFER_SIZE, result, cleanup, userData, false);
    int id = context->m_id;
    Mac_HttpRequest(url, method, headers, body, bodyLength, id);
    return id;
}

void HTTP_RequestComplete(const void* body, int status, const char* headerText, int id, int length, const char* url,
                          bool failed)
{
    // A negative length counts as no body, so the allocation and copy below never see it.
    if (length < 0) length = 0;
    // The loop does not stop at the first match, so every context with this id gets the same
    // result.
    for (HTTP_REQ_CONTEXT* context = AsyncRequestList; context; context = context->m_pNext) {
        if (context->m_id != id) continue;
        context->m_state = ASYNC_STATE_COMPLETE;
        context->m_httpStatus = status;
        context->m_failed = failed;
        context->ParseHeaders(headerText);
        if (url) {
            MEM_FREE(context->m_pURL);
            context->m_pURL = String_Duplicate(url);
        }
        if (body) {
            // The buffer is replaced only when it is missing or too small; a larger one is kept
            // and m_bufferSize shrinks to the length. A 500-byte body lands in the 131072-byte
            // buffer and sets the size to 500, while a 200000-byte body gets a new 200000-byte
            // block. A zero length allocates one byte, so the buffer is never null.
            if (context->m_bufferSize < length || !context->m_pBuffer) {
                MEM_FREE(context->m_pBuffer);
                context->m_pBuffer = static_cast<uint8_t*>(MEM_ALLOC(size_t(length > 0 ? length : 1), false));
            }
            if (length > 0) memcpy(context->m_pBuffer, body, size_t(length));
            context->m_bufferSize = length;
            context->m_received = length;
        }
    }
}

// --- Posted results ---------------------------------------------------------------------

int AsyncMapResult_Deliver(HTTP_REQ_CONTEXT*, void* payload, int* mapId)
{
    AsyncMapResult* result = static_cast<AsyncMapResult*>(payload);
    // A null payload answers subtype 0 and leaves *mapId as the pump passed it.
    if (!result) return 0;
    *mapId = result->mapId;
    // Handed over: the pump destroys it after the event.  Forgetting it here
    // keeps the cleanup from destroying whatever map takes the slot next.
    result->mapId = -1;
    return result->subtype;
}

void AsyncMapResult_Cleanup(HTTP_REQ_CONTEXT* context)
{
    AsyncMapResult* result = static_cast<AsyncMapResult*>(context->m_pUserData);
    if (!result) return;
    // A map that was never handed over (the context was dropped) goes here.
    if (result->mapId >= 0 && DsMap_Get(result->mapId)) DsMap_Destroy(result->mapId);
    if (result->bufferId >= 0) Buffer_Delete(result->bufferId);
    MEM_FREE(result);
    context->m_pUserData = nullptr;
}

int AsyncEvent_PostMapWithBuffer(int mapId, int bufferId, int subtype)
{
    // The payload is freed by AsyncMapResult_Cleanup when the pump or AsyncRequest_FreeAll runs
    // the cleanup.
    AsyncMapResult* payload = static_cast<AsyncMapResult*>(MEM_ALLOC(sizeof(AsyncMapResult), true));
    payload->mapId = mapId;
    payload->subtype = subtype;
    payload->bufferId = bufferId;
    // Appending at the tail keeps successive posts in posting order along the list.
    HTTP_REQ_CONTEXT* context =
        new HTTP_REQ_CONTEXT(nullptr, 0, AsyncMapResult_Deliver, AsyncMapResult_Cleanup, payload, true);
    // The context is complete from the start; no producer finishes it later.
    context->m_state = ASYNC_STATE_COMPLETE;
    return context->m_id;
}

int AsyncEvent_PostMap(int mapId, int subtype) { return AsyncEvent_PostMapWithBuffer(mapId, -1, subtype); }

int AsyncEvent_PostCallback(AsyncResultCallback result, void* userData)
{
    // This one goes to the head and has no cleanup, so nothing here frees userData.
    HTTP_REQ_CONTEXT* context = new HTTP_REQ_CONTEXT(nullptr, 0, result, nullptr, userData, false);
    context->m_state = ASYNC_STATE_COMPLETE;
    return context->m_id;
}

void AsyncRequest_FreeAll()
{
    // Platform transfers are cancelled before their contexts are deleted.
    Mac_HttpCancelAll();
    // The head is reread on each pass, and each context is unlinked before its cleanup runs and it
    // is deleted.
    while (HTTP_REQ_CONTEXT* context = AsyncRequestList) {
        AsyncRequestList = context->m_pNext;
        if (context->m_pCleanup) context->m_pCleanup(context);
        delete context;
    }
}
