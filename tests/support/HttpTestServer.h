// A small HTTP/1.1 server for tests, on 127.0.0.1 and an ephemeral port, run
// by a thread of the test process.  Each connection carries one request and
// gets one answer (then the connection closes); requests are read one after
// the other, each answer is sent by a thread of its own, so that an answer
// that holds or never ends keeps no other waiting.  Routes are matched by the
// request's path; an unknown path answers 404.  Only the loopback address is
// ever used.
//
// Besides honest answers it gives the hostile ones a client must bound: a
// body that never ends (plain or chunked), a length claimed but not sent, a
// drip of one byte at a time, a redirect to itself (a route whose answer is
// 302 with a Location of its own path).
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace RunTest {

class HttpTestServer {
public:
    struct Answer {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
        std::string body;
        // Close the connection without answering at all.
        bool hangUp = false;
        // Send only this many body bytes (at most the body), then wait for
        // Release() before the rest (-1: all at once).
        int holdAfter = -1;
        // Sent as Content-Length instead of the body's length (-1: the
        // body's; none for an endless or chunked answer).
        long long claimedLength = -1;
        // After the body, zero bytes for ever (until the client goes or the
        // server ends).
        bool endless = false;
        // The body (and an endless tail) as chunks of the chunked encoding.
        bool chunked = false;
        // One body byte every this many milliseconds (0: as fast as it goes).
        int dripMs = 0;
        // Sent as it is instead of an answer made of the fields above.
        std::string raw = std::string();

        // The hostile answers: zeros for ever (plain or chunked); 64 MiB
        // claimed, one byte sent, then held; 1000 bytes, one each 20 ms; a
        // redirect to `path` (a route of that path answers itself).
        static Answer Endless(bool chunked = false);
        static Answer ClaimedAndHeld();
        static Answer Drip();
        static Answer RedirectTo(const std::string& path);
    };
    struct Request {
        std::string method, path, body;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string Header(const std::string& name) const;  // "" when absent (name compared ignoring case)
        int Count(const std::string& name) const;
    };

    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    void Route(const std::string& path, Answer answer);
    std::string Url(const std::string& path) const;
    int Port() const { return m_port; }
    // The requests answered so far, in order.
    std::vector<Request> Requests() const;
    // Lets held answers send the rest of their body.
    void Release();
    // True once a held answer has sent its first part; how many have.
    bool Holding() const { return m_holding > 0; }
    int Held() const { return m_holding; }
    // Body bytes sent so far, by every answer.
    long long Sent() const { return m_sent; }

private:
    void Serve();
    // Reads the request; the answer to send, or false for none.
    bool Read(int fd, Answer* answer);
    void Send(int fd, const Answer& answer);
    bool SendBody(int fd, const Answer& answer, const std::string& bytes);
    bool Wait(int ms);

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_holding{0};
    std::atomic<long long> m_sent{0};
    bool m_released = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_release;
    std::vector<std::pair<std::string, Answer>> m_routes;
    std::vector<Request> m_requests;
    std::thread m_thread;
    std::vector<std::thread> m_answers;  // touched by the serving thread only
};

}  // namespace RunTest
