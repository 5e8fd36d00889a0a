#include "Files/State/Shell.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Console.h"
#include "Files/IO/IO_Async.h"

namespace {

Mac_HttpLimits g_limits;

// The body bytes all transfers together take in one poll: past them a
// transfer pauses until the next, so that however fast answers come (an
// endless one on the loopback arrives faster than a poll can ever end) and
// however many there are, no poll holds up the game's loop for longer than
// handling this much takes.
constexpr long long kBytesPerPoll = 1ll << 20;
// The poll's bytes are shared out: each poll every transfer earns an equal
// part of them, and takes a block only while it has earned the block's
// size.  What a transfer leaves unspent it keeps, up to the largest block
// the library hands over at once (or the one it holds back), so that with
// more transfers than a poll has blocks each still gets its turn.
constexpr long long kLargestBlock = CURL_MAX_WRITE_SIZE;
// A failed download's large file is put aside and removed this much at a
// time, once per poll: removing hundreds of MiB at once takes a tenth of a
// second and more.
constexpr off_t kRemovedPerPoll = 8 << 20;

struct Transfer {
    CURL* easy = nullptr;
    int id = 0;
    bool progress = false;  // GET: received blocks are reported
    std::string body;       // an answer held in memory
    std::string headers;    // "Name: value\r\n" lines of the latest answer
    std::string reason;     // the reason phrase of the latest answer's status line
    bool headersEnded = false;  // the latest answer's header lines ended with their blank line
    curl_slist* requestHeaders = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    // The most body bytes this transfer may receive, and what it has.
    long long cap = 0;
    long long received = 0;
    long long earned = 0;   // of the polls' bytes, what it may still take
    long long held = 0;     // the size of the block it was paused at
    int64_t startedMs = 0;  // on the client's clock
    long deadlineMs = 0;
    bool paused = false;
    bool overCap = false;
    // A download to a file: where it goes, the file while it is written and
    // whom its end is reported to.
    std::string path;
    FILE* file = nullptr;
    bool writeFailed = false;
    long refusedStatus = 0;  // the HTTP status of an answer that is no success
    // A non-null value marks a file download: Finish sends the transfer to FinishDownload, and
    // Mac_HttpCancelDownload matches only such transfers.
    Mac_DownloadDone done = nullptr;
    void* user = nullptr;
};

CURLM* g_multi = nullptr;
std::vector<Transfer*> g_transfers;
long long g_pollLeft = 0;  // the present poll's bytes not taken yet

// The clock of the deadlines (milliseconds): the steady clock, or the
// tests' own.
int64_t (*g_clock)() = nullptr;
int64_t NowMs()
{
    if (g_clock) return g_clock();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
std::vector<std::string> g_removals;  // put-aside files, removed a piece per poll

// The file at `path` goes: a small one at once, a larger one at once out of
// the way (renamed beside itself), then a piece per poll.
void RemoveLater(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return;
    if (st.st_size <= kRemovedPerPoll) {
        remove(path.c_str());
        return;
    }
    static unsigned s_removed = 0;
    std::string aside = path + ".removing-" + std::to_string(getpid()) + "-" + std::to_string(++s_removed);
    if (rename(path.c_str(), aside.c_str()) == 0)
        g_removals.push_back(aside);
    else
        remove(path.c_str());
}

// One piece of the put-aside files; all of them when `all`.
void RemoveStep(bool all)
{
    while (!g_removals.empty()) {
        const std::string& path = g_removals.back();
        struct stat st;
        if (all || stat(path.c_str(), &st) != 0 || st.st_size <= kRemovedPerPoll ||
            truncate(path.c_str(), st.st_size - kRemovedPerPoll) != 0) {
            remove(path.c_str());
            g_removals.pop_back();
        }
        if (!all) return;
    }
}

bool Success(long status) { return status >= 200 && status <= 299; }

// An answer whose header lines never ended (the connection closed first) is
// no answer, even where the client would take it as one with no body.
constexpr char kCutHeaders[] = "the answer broke off in its headers";

// "32 MiB (33554432 bytes)", or "1000 bytes" for a size that is no whole
// number of MiB.
std::string SizeText(long long bytes)
{
    constexpr long long kMiB = 1ll << 20;
    std::string exact = std::to_string(bytes) + " bytes";
    if (bytes < kMiB || bytes % kMiB != 0) return exact;
    return std::to_string(bytes / kMiB) + " MiB (" + exact + ")";
}

// Why a transfer that went past its size ended.
std::string OverCapText(const Transfer* t)
{
    if (t->done) return "the download is larger than " + SizeText(t->cap) + ", the most a download may write";
    return "the answer is larger than " + SizeText(t->cap) + ", the most a request may hold in memory";
}

// The received-bytes report of a GET: every active context of the id.  The
// length the server announces is reported as the content length; it never
// sizes a buffer (the body is held by the transfer, as it arrives, and
// handed over whole at the end), so a claim costs nothing before its bytes
// come.
void ReportBlock(Transfer* t, size_t bytes)
{
    curl_off_t announced = -1;
    curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    for (HTTP_REQ_CONTEXT* c = AsyncRequestList; c; c = c->m_pNext) {
        if (c->m_id != t->id || !c->m_active) continue;
        if (c->m_state == ASYNC_STATE_PENDING) c->m_state = ASYNC_STATE_RECEIVING;
        long long received = (long long)c->m_received + (long long)bytes;
        c->m_received = received > 0x7FFFFFFF ? 0x7FFFFFFF : int(received);
        if (announced >= 0 && announced <= 0x7FFFFFFF) c->m_contentLength = int(announced);
    }
}

// Appends to a body held in memory; its room grows with what arrives (to
// twice what it holds, never past the cap).
void Hold(Transfer* t, const char* data, size_t n)
{
    size_t need = t->body.size() + n;
    if (need > t->body.capacity()) {
        size_t room = t->body.capacity() * 2;
        if (room < need) room = need;
        if (room > size_t(t->cap)) room = size_t(t->cap);
        t->body.reserve(room);
    }
    t->body.append(data, n);
}

// A download's block goes straight to its file (opened with the first one);
// an answer that is no success is not written at all.
bool WriteBlock(Transfer* t, const char* data, size_t n)
{
    if (!t->file) {
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        if (!Success(status)) {
            t->refusedStatus = status;
            return false;
        }
        t->file = fopen(t->path.c_str(), "wb");
        if (!t->file) {
            t->writeFailed = true;
            return false;
        }
    }
    if (fwrite(data, 1, n, t->file) != n) {
        t->writeFailed = true;
        return false;
    }
    return true;
}

// Returning less than n ends the transfer as failed.
size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    Transfer* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if ((long long)n > t->earned || (long long)n > g_pollLeft) {
        t->paused = true;  // the block comes again when a later poll resumes the transfer
        t->held = (long long)n;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (t->received + (long long)n > t->cap) {
        t->overCap = true;
        return 0;
    }
    if (t->done) {
        if (!WriteBlock(t, data, n)) return 0;
    } else {
        Hold(t, data, n);
    }
    t->received += (long long)n;
    t->earned -= (long long)n;
    g_pollLeft -= (long long)n;
    if (t->progress && n > 0) ReportBlock(t, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    Transfer* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0) {
        t->headers.clear();  // a new answer (after a redirect or 100 Continue)
        // "HTTP/1.1 404 Not Found": the reason is what follows the code.
        size_t code = line.find(' ');
        size_t reason = code == std::string::npos ? code : line.find(' ', code + 1);
        t->reason = reason == std::string::npos ? std::string() : line.substr(reason + 1);
        t->headersEnded = false;
        return n;
    }
    if (line.empty()) {
        t->headersEnded = true;
        return n;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return n;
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
    curl_easy_setopt(e, CURLOPT_PRIVATE, t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 16L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 60L);
    // No "Expect: 100-continue" round trip before a large body.
    t->requestHeaders = curl_slist_append(t->requestHeaders, "Expect:");
    return t;
}

// The bounds of the transfer's kind (Mac_HttpLimits): its size, which a
// larger announced length fails at once, and the speed below which it has
// stalled.  Its deadline from start to end is kept by Mac_HttpPoll.
void Start(Transfer* t)
{
    CURL* e = t->easy;
    t->cap = t->done ? g_limits.fileBody : g_limits.memoryBody;
    if (t->cap < 0) t->cap = 0;
    t->deadlineMs = t->done ? g_limits.fileDeadlineMs : g_limits.memoryDeadlineMs;
    t->startedMs = NowMs();
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t->cap));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, g_limits.lowSpeedBytes);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, g_limits.lowSpeedSeconds);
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

// A download's file that is not a whole answer goes with it.
void Free(Transfer* t, bool keepFile = false)
{
    if (t->file) fclose(t->file);
    t->file = nullptr;
    if (t->done && !keepFile) RemoveLater(t->path);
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

// The end of a download: the owner hears whether the whole answer arrived
// and was written; a failed one leaves no file behind.
void FinishDownload(Transfer* t, CURLcode code)
{
    Mac_DownloadDone done = t->done;
    void* user = t->user;
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    // An error status is the reason, also when its page then broke off.
    if (status >= 400 || (code == CURLE_OK && !Success(status))) t->refusedStatus = status;
    std::string error;
    if (t->refusedStatus) {
        error = "the server answered HTTP " + std::to_string(t->refusedStatus);
        if (!t->reason.empty()) error += " " + t->reason;
    } else if (code == CURLE_OK && !t->headersEnded) {
        error = kCutHeaders;
    } else if (t->overCap || code == CURLE_FILESIZE_EXCEEDED) {
        error = OverCapText(t);
    } else if (t->writeFailed) {
        error = "cannot write " + t->path;
    } else if (code != CURLE_OK) {
        error = t->error[0] ? t->error : curl_easy_strerror(code);
    } else if (!t->file && !(t->file = fopen(t->path.c_str(), "wb"))) {
        error = "cannot write " + t->path;  // an empty answer is an empty file
    }
    if (error.empty()) {
        FILE* file = t->file;
        t->file = nullptr;
        if (fclose(file) != 0) error = "cannot write " + t->path;
    }
    Free(t, error.empty());
    done(user, error.empty(), error.empty() ? nullptr : error.c_str());
}

void Finish(Transfer* t, CURLcode code)
{
    if (t->done) {
        FinishDownload(t, code);
        return;
    }
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    char* effective = nullptr;
    curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &effective);
    std::string url = effective ? effective : "";
    if (code == CURLE_OK && !t->headersEnded) {
        gMainConsole->Output("Download Error : %s\n", kCutHeaders);
        HTTP_RequestComplete(kCutHeaders, int(status), "", t->id, int(strlen(kCutHeaders)), url.c_str(), true);
    } else if (code == CURLE_OK) {
        HTTP_RequestComplete(t->body.data(), int(status), t->headers.c_str(), t->id, int(t->body.size()),
                             url.c_str());
    } else {
        // An answer cut at its size is no answer: the game gets why, not
        // the part that came.
        bool over = t->overCap || code == CURLE_FILESIZE_EXCEEDED;
        std::string why = over ? OverCapText(t) : t->error[0] ? t->error : curl_easy_strerror(code);
        gMainConsole->Output("Download Error : %s\n", why.c_str());
        std::string text = over ? why : t->body.empty() ? std::string("unknown error") : std::move(t->body);
        std::string().swap(t->body);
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
    RemoveStep(false);
    if (!g_multi || g_transfers.empty()) return;
    g_pollLeft = kBytesPerPoll;
    const long long part = kBytesPerPoll / (long long)g_transfers.size();
    // Copied first: a block handed over on resuming may end its transfer.
    const std::vector<Transfer*> transfers = g_transfers;
    for (Transfer* t : transfers) {
        const long long keep = std::max({part, kLargestBlock, t->held});
        t->earned = std::min(t->earned + part, keep);
    }
    for (Transfer* t : transfers) {
        if (!t->paused) continue;
        t->paused = false;
        // Resuming may hand the held block over at once.  A block refused
        // there (past the size, a failed write) fails the transfer here: the
        // library reports it only to this call, and would otherwise go on
        // without the block and end the transfer as a success.
        const CURLcode resumed = curl_easy_pause(t->easy, CURLPAUSE_CONT);
        if (resumed != CURLE_OK) Finish(t, resumed);
    }
    int running = 0;
    curl_multi_perform(g_multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(g_multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
        if (t) Finish(t, message->data.result);
    }
    // A transfer past its deadline fails as timed out, with what it has.
    const int64_t now = NowMs();
    std::vector<Transfer*> late;
    for (Transfer* t : g_transfers)
        if (now - t->startedMs > t->deadlineMs) late.push_back(t);
    for (Transfer* t : late) {
        snprintf(t->error, sizeof t->error, "timed out after %ld ms, the most a %s may take", t->deadlineMs,
                 t->done ? "download" : "request");
        Finish(t, CURLE_OPERATION_TIMEDOUT);
    }
}

int Mac_HttpDownload(const char* url, const char* path, Mac_DownloadDone done, void* user)
{
    static int s_nextDownload = 0;
    Transfer* t = NewTransfer(url, --s_nextDownload);  // negative: no request context carries it
    t->path = path ? path : "";
    RemoveLater(t->path);  // what an earlier, unfinished download left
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

const Mac_HttpLimits& Mac_HttpGetLimits() { return g_limits; }

void Mac_HttpSetLimits(const Mac_HttpLimits& limits) { g_limits = limits; }

void Mac_HttpSetClock(int64_t (*nowMs)()) { g_clock = nowMs; }

void Mac_HttpCancelAll()
{
    while (!g_transfers.empty()) Free(g_transfers.back());
    RemoveStep(true);
    if (g_multi) {
        curl_multi_cleanup(g_multi);
        g_multi = nullptr;
    }
}
