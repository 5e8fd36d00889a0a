#pragma once
// The application's HTTP client: libcurl's multi interface, driven on the
// main thread by Mac_HttpPoll once per tick.  The request queue
// (Files/IO/IO_Async) hands each request over with its request id; the
// client reports received blocks of GET requests into every active context
// carrying that id (pending becomes receiving, the byte count grows, the
// content length is taken from the answer's headers) and completes the
// contexts through HTTP_RequestComplete with the status, the header text
// ("Name: value" lines each ended by CR LF, in the answer's order), the body
// and the final URL.  A transfer that fails completes with the body received
// so far, or "unknown error" when there is none, an empty header text and
// "Download Error : <reason>" on the console.
//
// Requests are http or https only (redirects included); the client keeps no
// cache.  POST always sends "Content-Type: application/x-www-form-urlencoded".

// Starts a GET that reports its progress.
void Mac_HttpGet(const char* url, int id);
// Starts a POST of the text (null: an empty body).
void Mac_HttpPost(const char* url, const char* post, int id);
// Starts a request with the method; `headers` is split at each CR LF and
// every piece that splits at ": " into exactly two parts is sent as a header
// (others are skipped); the body is bodyLength bytes, or the text up to its
// NUL when bodyLength < 0 (null: no body).
void Mac_HttpRequest(const char* url, const char* method, const char* headers, const char* body, int bodyLength,
                     int id);

// A GET whose answer is written to the file at `path` (the application's
// development download).  `done` is called once, from Mac_HttpPoll, when it
// ends: ok when the whole answer arrived and was written, else with the
// reason.  The download's id (negative, apart from the request ids).
using Mac_DownloadDone = void (*)(void* user, bool ok, const char* error);
int Mac_HttpDownload(const char* url, const char* path, Mac_DownloadDone done, void* user);
// Ends a download without calling its `done`.
void Mac_HttpCancelDownload(int download);

// Moves every transfer on without waiting and delivers progress and
// completions.  The application calls it once per tick.
void Mac_HttpPoll();
// Transfers still running.
int Mac_HttpActiveCount();
// Ends every transfer without completing its contexts (end of the game).
void Mac_HttpCancelAll();
