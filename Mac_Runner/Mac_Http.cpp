/*
 * Runs HTTP requests on libcurl's multi interface without blocking. Each entry point builds a
 * Transfer whose easy handle carries the Transfer as its private pointer, and Start registers it
 * both in g_transfers and in the multi handle, which is created on first use. While a transfer
 * runs, OnBody and OnHeader collect the body and a normalized header text in it. Mac_HttpPoll
 * advances all handles and hands each finished one to Finish. Finish either completes the request
 * contexts through HTTP_RequestComplete or, for a file download, writes the file and calls its
 * callback. Free is the only place a Transfer leaves g_transfers and is deleted.
 */
#include "Files/State/Shell.h"

#include <curl/curl.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Console.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

// An answer larger than this ends the transfer as failed: the runner keeps
// body lengths in 32 bits and holds the body in memory.
constexpr size_t kMaxBody = size_t(1) << 30;
// A content length the server announces is trusted for a bigger body buffer
// only up to this size; the body is copied at completion in any case.
constexpr long long kMaxAnnouncedBuffer = 64ll << 20;

// One request in flight, owned by g_transfers from Start until Free. curl callbacks reach it
// through WRITEDATA and HEADERDATA, and Mac_HttpPoll reaches it through CURLOPT_PRIVATE.
struct Transfer {
    CURL* easy = nullptr;
    int id = 0;
    bool progress = false;  // GET: received blocks are reported
    std::string body;
    std::string headers;  // "Name: value\r\n" lines of the latest answer
    curl_slist* requestHeaders = nullptr;
    // curl writes its readable failure text here; if the first byte is still empty, the code falls
    // back to curl_easy_strerror.
    char error[CURL_ERROR_SIZE] = {};
    // A download to a file: where it goes and whom its end is reported to.
    std::string path;
    // A non-null value marks a file download: Finish sends the transfer to FinishDownload, and
    // Mac_HttpCancelDownload matches only such transfers.
    Mac_DownloadDone done = nullptr;
    void* user = nullptr;
};

// Created by Multi on the first Start and destroyed only by Mac_HttpCancelAll; Free accepts it
// being null.
CURLM* g_multi = nullptr;
// Every started transfer that has not yet been freed; its size is Mac_HttpActiveCount.
std::vector<Transfer*> g_transfers;

// The received-bytes report of a GET: every active context of the id.
void ReportBlock(Transfer* t, size_t bytes)
{
    // Stays -1 when the answer announces no length, and that skips the length and buffer update
    // below.
    curl_off_t announced = -1;
    curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    for (HTTP_REQ_CONTEXT* c = AsyncRequestList; c; c = c->m_pNext) {
        if (c->m_id != t->id || !c->m_active) continue;
        if (c->m_state == ASYNC_STATE_PENDING) c->m_state = ASYNC_STATE_RECEIVING;
        long long received = (long long)c->m_received + (long long)bytes;
        // Clamped to 0x7FFFFFFF so the int counter cannot wrap: 0x7FFFFFF0 received plus a
        // 0x100-byte block stores 0x7FFFFFFF.
        c->m_received = received > 0x7FFFFFFF ? 0x7FFFFFFF : int(received);
        if (announced < 0 || announced > 0x7FFFFFFF) continue;
        c->m_contentLength = int(announced);
        // The buffer only grows, and only up to kMaxAnnouncedBuffer. A 100 MB announcement
        // therefore leaves a smaller buffer as it is, and so does a failed allocation.
        if (announced > c->m_bufferSize && announced <= kMaxAnnouncedBuffer) {
            uint8_t* grown = static_cast<uint8_t*>(MEM_ALLOC(size_t(announced), true));
            if (!grown) continue;
            // Carries over only as many old bytes as were counted as received, capped by the old
            // buffer size.
            int keep = c->m_received < c->m_bufferSize ? c->m_received : c->m_bufferSize;
            if (c->m_pBuffer && keep > 0) memcpy(grown, c->m_pBuffer, size_t(keep));
            MEM_FREE(c->m_pBuffer);
            c->m_pBuffer = grown;
            c->m_bufferSize = int(announced);
        }
    }
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    Transfer* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // Returning a count other than n makes curl abort with a write error, which Finish then
    // reports as a failed request.
    if (t->body.size() + n > kMaxBody) return 0;  // ends the transfer as failed
    t->body.append(data, n);
    // Progress is reported after appending, once per block curl delivers, and only for transfers
    // started by Mac_HttpGet.
    if (t->progress && n > 0) ReportBlock(t, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    Transfer* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // A status line starts each answer, so clearing here keeps only the final answer's fields: a
    // 302 followed by a 200 leaves just the 200's headers.
    if (line.compare(0, 5, "HTTP/") == 0) {
        t->headers.clear();  // a new answer (after a redirect or 100 Continue)
        return n;
    }
    size_t colon = line.find(':');
    // Lines with no name before a colon, such as the blank line that ends the headers, are
    // dropped.
    if (colon == std::string::npos || colon == 0) return n;
    // Leading blanks of the value are skipped, so "X:  a" is stored as "X: a"; a name with no
    // value is still stored as "X: ".
    size_t value = line.find_first_not_of(" \t", colon + 1);
    t->headers += line.substr(0, colon);
    t->headers += ": ";
    if (value != std::string::npos) t->headers += line.substr(value);
    t->headers += "\r\n";
    return n;
}

CURLM* Multi()
{
    // curl_global_init runs once per process, even when the multi handle is cleaned up and created
    // again later.
    if (!g_multi) {
        static bool s_global = false;
        if (!s_global) {
            curl_global_init(CURL_GLOBAL_DEFAULT);
            s_global = true;
        }
        g_multi = curl_multi_init();
    }
    return g_multi;
}

Transfer* NewTransfer(const char* url, int id)
{
    Transfer* t = new Transfer();
    t->id = id;
    t->easy = curl_easy_init();
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, url ? url : "");
    // Lets Mac_HttpPoll get the Transfer back from a finished easy handle.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    // Stops curl from using signals for its timeouts.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 16L);
    // Only http and https are allowed, both for the first URL and for each of at most 16
    // redirects.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 60L);
    // A transfer that stalls for a minute has failed.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, 60L);
    // No "Expect: 100-continue" round trip before a large body.
    t->requestHeaders = curl_slist_append(t->requestHeaders, "Expect:");
    return t;
}

void Start(Transfer* t)
{
    // The header list is attached only here, so callers can keep appending to requestHeaders until
    // Start. Free releases the list only after curl_easy_cleanup.
    curl_easy_setopt(t->easy, CURLOPT_HTTPHEADER, t->requestHeaders);
    g_transfers.push_back(t);
    curl_multi_add_handle(Multi(), t->easy);
}

void SetBody(CURL* e, const char* body, size_t length)
{
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(length));
    // COPYPOSTFIELDS copies the bytes at once, so the caller's buffer may go away. The size is set
    // first so the copy takes exactly length bytes, embedded NULs included.
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body ? body : "");
}

void Free(Transfer* t)
{
    // The handle is removed from the multi handle before curl_easy_cleanup destroys it.
    if (g_multi) curl_multi_remove_handle(g_multi, t->easy);
    curl_easy_cleanup(t->easy);
    curl_slist_free_all(t->requestHeaders);
    for (size_t i = 0; i < g_transfers.size(); ++i) {
        if (g_transfers[i] != t) continue;
        g_transfers.erase(g_transfers.begin() + long(i));
        break;
    }
    delete t;
}

// The end of a download: the answer goes into its file, then the owner
// hears whether it arrived.
void FinishDownload(Transfer* t, CURLcode code)
{
    // done and user are copied out, and error is local, because Free deletes t before the callback
    // runs.
    Mac_DownloadDone done = t->done;
    void* user = t->user;
    std::string error;
    if (code != CURLE_OK) {
        error = t->error[0] ? t->error : curl_easy_strerror(code);
    } else if (!LoadSave_WriteFile(t->path.c_str(), t->body.data(), int(t->body.size()))) {
        error = "cannot write " + t->path;
    }
    Free(t);
    done(user, error.empty(), error.empty() ? nullptr : error.c_str());
}

void Finish(Transfer* t, CURLcode code)
{
    if (t->done) {
        FinishDownload(t, code);
        return;
    }
    long status = 0;
    // status stays 0 when no answer arrived, for example when the connection failed.
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    char* effective = nullptr;
    curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &effective);
    // Copied because the effective URL string belongs to the easy handle, which Free destroys.
    std::string url = effective ? effective : "";
    if (code == CURLE_OK) {
        HTTP_RequestComplete(t->body.data(), int(status), t->headers.c_str(), t->id, int(t->body.size()),
                             url.c_str());
    } else {
        gMainConsole->Output("Download Error : %s\n", t->error[0] ? t->error : curl_easy_strerror(code));
        const std::string& text = t->body.empty() ? std::string("unknown error") : t->body;
        // A failure passes the body received so far or the fixed text, an empty header text and a
        // trailing true.
        HTTP_RequestComplete(text.data(), int(status), "", t->id, int(text.size()), url.c_str(), true);
    }
    Free(t);
}

}  // namespace

void Mac_HttpGet(const char* url, int id)
{
    Transfer* t = NewTransfer(url, id);
    // Only GET requests report received blocks.
    t->progress = true;
    curl_easy_setopt(t->easy, CURLOPT_HTTPGET, 1L);
    Start(t);
}

void Mac_HttpPost(const char* url, const char* post, int id)
{
    Transfer* t = NewTransfer(url, id);
    SetBody(t->easy, post, post ? strlen(post) : 0);
    t->requestHeaders = curl_slist_append(t->requestHeaders, "Content-Type: application/x-www-form-urlencoded");
    Start(t);
}

void Mac_HttpRequest(const char* url, const char* method, const char* headers, const char* body, int bodyLength,
                     int id)
{
    Transfer* t = NewTransfer(url, id);
    if (body) SetBody(t->easy, body, bodyLength >= 0 ? size_t(bodyLength) : strlen(body));
    if (headers) {
        std::string text = headers;
        size_t start = 0;
        // Using <= makes a text without a final CR LF still yield its last piece. For "A: b\r\n",
        // start reaches 6 == size, so one empty piece is produced and skipped.
        while (start <= text.size()) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos) end = text.size();
            std::string piece = text.substr(start, end - start);
            start = end + 2;
            size_t split = piece.find(": ");
            // Exactly two parts, a name, and no line break left inside.
            if (split == std::string::npos || split == 0 || piece.find(": ", split + 2) != std::string::npos ||
                piece.find_first_of("\r\n") != std::string::npos)
                continue;
            std::string name = piece.substr(0, split), value = piece.substr(split + 2);
            // An empty value is written "Name;" (curl drops "Name:").
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            t->requestHeaders = curl_slist_append(t->requestHeaders, line.c_str());
        }
    }
    // A null or empty method sends GET.
    const char* verb = method && *method ? method : "GET";
    curl_easy_setopt(t->easy, CURLOPT_CUSTOMREQUEST, verb);
    // HEAD also needs NOBODY, or curl would wait for a body the server never sends.
    if (strcmp(verb, "HEAD") == 0) curl_easy_setopt(t->easy, CURLOPT_NOBODY, 1L);
    Start(t);
}

void Mac_HttpPoll()
{
    if (!g_multi || g_transfers.empty()) return;
    int running = 0;
    // Does whatever work is ready on every handle without waiting; running is ignored, and
    // completions come from curl_multi_info_read.
    curl_multi_perform(g_multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(g_multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
        // Each finished handle is completed and freed within the same pass.
        if (t) Finish(t, message->data.result);
    }
}

int Mac_HttpDownload(const char* url, const char* path, Mac_DownloadDone done, void* user)
{
    static int s_nextDownload = 0;
    // Download ids count down as -1, -2, -3 and so on.
    Transfer* t = NewTransfer(url, --s_nextDownload);  // negative: no request context carries it
    t->path = path ? path : "";
    t->done = done;
    t->user = user;
    curl_easy_setopt(t->easy, CURLOPT_HTTPGET, 1L);
    Start(t);
    return t->id;
}

void Mac_HttpCancelDownload(int download)
{
    for (Transfer* t : g_transfers) {
        // Only file downloads match, so a request with the same id keeps running.
        if (t->id != download || !t->done) continue;
        // Freed without calling done. Returning at once matters because Free erased the entry from
        // the vector being iterated.
        Free(t);
        return;
    }
}

int Mac_HttpActiveCount() { return int(g_transfers.size()); }

void Mac_HttpCancelAll()
{
    while (!g_transfers.empty()) Free(g_transfers.back());
    // By now Free has removed every easy handle, so the multi handle can be destroyed; the next
    // Start creates a new one.
    if (g_multi) {
        curl_multi_cleanup(g_multi);
        g_multi = nullptr;
    }
}
