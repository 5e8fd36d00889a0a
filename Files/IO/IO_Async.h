#pragma once
// The queue of asynchronous requests: everything that finishes later than the
// call that started it (HTTP requests, dialogs, loads, platform results) is
// one HTTP_REQ_CONTEXT on AsyncRequestList until the frame step's pump raises
// its asynchronous event and deletes it.
//
// Stand-in until the asynchronous request queue lands: the context and the
// list as the pump reads them, and the posting of ready-made map results.
// The HTTP entry points, their completion and the header parsing come with
// the queue, which keeps these names.

#include <cstdint>

class HTTP_REQ_CONTEXT;

// Called by the pump for a complete context: may store a ds_map id in
// *mapId; returns the asynchronous event subtype (60 and up raise an event).
typedef int (*AsyncResultCallback)(HTTP_REQ_CONTEXT* context, void* userData, int* mapId);
// Called by the pump after the event, before the context is deleted.
typedef void (*AsyncCleanupCallback)(HTTP_REQ_CONTEXT* context);
// Called by the pump every step while the context is on the list.
typedef void (*AsyncProgressCallback)(HTTP_REQ_CONTEXT* context);

constexpr int ASYNC_STATE_PENDING = 1;
constexpr int ASYNC_STATE_RECEIVING = 3;
constexpr int ASYNC_STATE_COMPLETE = 7;

class HTTP_REQ_CONTEXT {
public:
    // Sets the fields, creates the header map and links the context (at the
    // head, or at the tail when asked).
    HTTP_REQ_CONTEXT(const char* url, int bufferSize, AsyncResultCallback result, AsyncCleanupCallback cleanup,
                     void* userData, bool appendAtTail);
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    HTTP_REQ_CONTEXT* m_pNext = nullptr;
    bool m_active = true;
    int m_state = ASYNC_STATE_PENDING;
    AsyncResultCallback m_pResult;
    AsyncCleanupCallback m_pCleanup;
    AsyncProgressCallback m_pProgress = nullptr;
    void* m_pUserData;
    char* m_pURL = nullptr;
    int m_id;
    int m_httpStatus = 200;
    int m_headerMap;
    uint8_t* m_pBuffer = nullptr;
    int m_bufferSize;
    int m_received = 0;
    int m_contentLength = -1;
};

// The head of the list of contexts.
extern HTTP_REQ_CONTEXT* AsyncRequestList;

// Unlinks the context from the list (the pump, before it deletes it).
void AsyncRequest_Unlink(HTTP_REQ_CONTEXT* context);

// Queues an already complete result at the tail: the event subtype, with the
// ds_map visible as async_load during the event and destroyed after it.
// Returns the request id.
int AsyncEvent_PostMap(int mapId, int subtype);
// The same; the buffer is deleted after the event as well.
int AsyncEvent_PostMapWithBuffer(int mapId, int bufferId, int subtype);

// The payload of a posted map result and its two callbacks.
struct AsyncMapResult {
    int mapId;
    int subtype;
    int bufferId;  // -1 none
};
int AsyncMapResult_Deliver(HTTP_REQ_CONTEXT* context, void* payload, int* mapId);
void AsyncMapResult_Cleanup(HTTP_REQ_CONTEXT* context);

// Deletes every context (end of run and tests).
void AsyncRequest_FreeAll();
