#include "Files/IO/IO_Async.h"

#include <cstring>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/RValue.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"

// Stand-in until the asynchronous request queue lands (see the header).

HTTP_REQ_CONTEXT* AsyncRequestList = nullptr;

namespace {
int g_requestCounter = 0;
}  // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, int bufferSize, AsyncResultCallback result,
                                   AsyncCleanupCallback cleanup, void* userData, bool appendAtTail)
    : m_pResult(result), m_pCleanup(cleanup), m_pUserData(userData), m_id(g_requestCounter++),
      m_headerMap(DsMap_Create()), m_bufferSize(bufferSize > 0 ? bufferSize : 0)
{
    if (url) m_pURL = String_Duplicate(url);
    if (m_bufferSize > 0) {
        m_pBuffer = static_cast<uint8_t*>(MEM_ALLOC(size_t(m_bufferSize), false));
        memset(m_pBuffer, 0xFF, size_t(m_bufferSize));
    }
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
    if (m_headerMap >= 0 && DsMap_Get(m_headerMap)) DsMap_Destroy(m_headerMap);
}

void AsyncRequest_Unlink(HTTP_REQ_CONTEXT* context)
{
    for (HTTP_REQ_CONTEXT** link = &AsyncRequestList; *link; link = &(*link)->m_pNext) {
        if (*link != context) continue;
        *link = context->m_pNext;
        context->m_pNext = nullptr;
        return;
    }
}

int AsyncMapResult_Deliver(HTTP_REQ_CONTEXT*, void* payload, int* mapId)
{
    const AsyncMapResult* result = static_cast<const AsyncMapResult*>(payload);
    if (!result) return 0;
    *mapId = result->mapId;
    return result->subtype;
}

void AsyncMapResult_Cleanup(HTTP_REQ_CONTEXT* context)
{
    AsyncMapResult* result = static_cast<AsyncMapResult*>(context->m_pUserData);
    if (!result) return;
    // The pump destroys the map it was shown; one left over (no event) goes
    // here.
    if (result->mapId >= 0 && DsMap_Get(result->mapId)) DsMap_Destroy(result->mapId);
    if (result->bufferId >= 0) Buffer_Delete(result->bufferId);
    MEM_FREE(result);
    context->m_pUserData = nullptr;
}

int AsyncEvent_PostMapWithBuffer(int mapId, int bufferId, int subtype)
{
    AsyncMapResult* payload = static_cast<AsyncMapResult*>(MEM_ALLOC(sizeof(AsyncMapResult), true));
    payload->mapId = mapId;
    payload->subtype = subtype;
    payload->bufferId = bufferId;
    HTTP_REQ_CONTEXT* context =
        new HTTP_REQ_CONTEXT(nullptr, 0, AsyncMapResult_Deliver, AsyncMapResult_Cleanup, payload, true);
    context->m_state = ASYNC_STATE_COMPLETE;
    return context->m_id;
}

int AsyncEvent_PostMap(int mapId, int subtype) { return AsyncEvent_PostMapWithBuffer(mapId, -1, subtype); }

void AsyncRequest_FreeAll()
{
    while (HTTP_REQ_CONTEXT* context = AsyncRequestList) {
        AsyncRequestList = context->m_pNext;
        if (context->m_pCleanup) context->m_pCleanup(context);
        delete context;
    }
}
