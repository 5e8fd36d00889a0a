// A small HTTP/1.1 server for tests, on 127.0.0.1 and an ephemeral port, run
// by a thread of the test process.  Each connection carries one request and
// gets one answer (then the connection closes).  Routes are matched by the
// request's path; an unknown path answers 404.  Only the loopback address is
// ever used.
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
        // Send only this many body bytes, then wait for Release() before the
        // rest (-1: all at once).
        int holdAfter = -1;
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
    // True once a held answer has sent its first part.
    bool Holding() const { return m_holding; }

private:
    void Serve();
    void Handle(int fd);

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_holding{false};
    bool m_released = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_release;
    std::vector<std::pair<std::string, Answer>> m_routes;
    std::vector<Request> m_requests;
    std::thread m_thread;
};

}  // namespace RunTest
