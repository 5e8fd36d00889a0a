#pragma once
// The queue of asynchronous requests: everything that finishes later than the
// call that started it (HTTP requests, dialogs, loads, platform results) is
// one HTTP_REQ_CONTEXT on AsyncRequestList until the frame step's pump
// (ProcessAsyncEvents) calls its result callback, raises the asynchronous
// event the callback names with the callback's ds_map as async_load, destroys
// that map, calls the cleanup callback and deletes the context.
//
// Producers create a context and mark it complete when their work is done;
// HTTP requests are handed to the platform's HTTP client (Mac_Runner/Mac_Http),
// which reports progress into the contexts and completes them through
// HTTP_RequestComplete.  Everything runs on the main thread; nothing is
// locked.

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
    // Sets the fields (the body buffer of bufferSize bytes, each 0xFF), takes
    // the next request id, creates the header map and links the context (at
    // the head, or at the tail when asked).
    HTTP_REQ_CONTEXT(const char* url, int bufferSize, AsyncResultCallback result, AsyncCleanupCallback cleanup,
                     void* userData, bool appendAtTail);
    // Frees the body buffer and the url and destroys the header map.
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    // Adds the "Name: value" lines of a CR LF separated header text to the
    // header map: empty lines and lines without ": " are skipped, the name is
    // the text before the first ": ", and a name already present keeps its
    // first value.  A null text adds nothing.
    void ParseHeaders(const char* text);

    HTTP_REQ_CONTEXT* m_pNext = nullptr;
    bool m_active = true;  // only active contexts take progress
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
    // The transfer failed (no answer, or it broke off): the body holds the
    // client's error text, not an answer.
    bool m_failed = false;
};

// The head of the list of contexts.
extern HTTP_REQ_CONTEXT* AsyncRequestList;

// The id the next context will get (the request counter; ids are never
// reused within a run).
int AsyncRequest_NextId();
// Takes the next id for a request that has no context of its own (the
// counter advances by one).
int AsyncRequest_TakeId();

// Unlinks the context from the list (the pump, before it deletes it).
void AsyncRequest_Unlink(HTTP_REQ_CONTEXT* context);

// --- HTTP ---------------------------------------------------------------------------

// Body buffer of a new HTTP request context.
constexpr int HTTP_BODY_BUFFER_SIZE = 131072;

// Each queues a pending context (128 KB body buffer) at the head of the list,
// hands the request to the HTTP client and returns the request id.
int HTTP_Get(const char* url, int unused, AsyncResultCallback result, AsyncCleanupCallback cleanup, void* userData);
int HTTP_Post(const char* url, const char* post, AsyncResultCallback result, AsyncCleanupCallback cleanup,
              void* userData);
// Header text: "Name: value" lines each ended by CR LF (null: none).  Body:
// bodyLength bytes, or the text up to its NUL when bodyLength < 0 (null: no
// body).
int HTTP_Request(const char* url, const char* method, const char* headers, const char* body,
                 AsyncResultCallback result, AsyncCleanupCallback cleanup, void* userData, int bodyLength);

// Completes every context with that id: state complete, the status, the
// header text's headers, the url (when given) and a copy of the body
// (length bytes; the buffer is replaced by one of exactly that size when it
// is smaller).  `failed` marks a transfer that broke off.  An id that no
// context carries changes nothing.
void HTTP_RequestComplete(const void* body, int status, const char* headerText, int id, int length, const char* url,
                          bool failed = false);

// --- Posted results ---------------------------------------------------------------------

// Queues an already complete result at the tail: the event subtype, with the
// ds_map visible as async_load during the event and destroyed after it.
// Returns the request id.
int AsyncEvent_PostMap(int mapId, int subtype);
// The same; the buffer is deleted after the event as well.
int AsyncEvent_PostMapWithBuffer(int mapId, int bufferId, int subtype);
// Queues an already complete context at the head whose result callback is
// the given one (no cleanup).  Returns the request id.
int AsyncEvent_PostCallback(AsyncResultCallback result, void* userData);

// The payload of a posted map result and its two callbacks.
struct AsyncMapResult {
    int mapId;
    int subtype;
    int bufferId;  // -1 none
};
// Hands the map id over (the pump shows it as async_load and destroys it)
// and forgets it, so the cleanup never destroys a map that was made in the
// same slot meanwhile.  Returns the subtype.
int AsyncMapResult_Deliver(HTTP_REQ_CONTEXT* context, void* payload, int* mapId);
// Destroys a map that was never handed over, deletes the buffer (when the id
// is not negative) and frees the payload.
void AsyncMapResult_Cleanup(HTTP_REQ_CONTEXT* context);

// Deletes every context without raising its event (end of the game and
// tests); each cleanup callback runs, so payloads are freed.
void AsyncRequest_FreeAll();
