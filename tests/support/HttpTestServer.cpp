/*
 * Answers scripted replies to HTTP clients of the same process. The constructor binds a loopback
 * socket and starts a thread in Serve, which accepts a connection, lets Read parse it and pick the
 * answer, then hands both to a new thread running Send. Send writes the head and passes the body
 * to SendBody, which frames and paces it. m_mutex guards the routes, the recorded requests and the
 * release flag, while the counters and m_stop are atomic. Waits are cut into short slices or woken
 * by Release, so that the destructor can join the threads.
 */
#include "HttpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace RunTest {

namespace {
// The longest a poll or a sleep goes on before m_stop is looked at again.
constexpr int kPollMs = 20;
// A connection that sends nothing for this long is dropped.
constexpr int kIdleLimitMs = 5000;

// send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that has gone
// into an error return; without it SIGPIPE could end the test process.
bool SendAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

std::string Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}
}  // namespace

std::string HttpTestServer::Request::Header(const std::string& name) const
{
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return h.second;
    return "";
}

int HttpTestServer::Request::Count(const std::string& name) const
{
    int n = 0;
    for (const auto& h : headers) n += strcasecmp(h.first.c_str(), name.c_str()) == 0;
    return n;
}

HttpTestServer::Answer HttpTestServer::Answer::Endless(bool chunked)
{
    Answer a;
    a.endless = true;
    a.chunked = chunked;
    return a;
}

// The body is exactly holdAfter long, so Send puts out its one byte, holds, and has nothing left
// after the release: the connection then closes far short of the 67108864 bytes claimed.
HttpTestServer::Answer HttpTestServer::Answer::ClaimedAndHeld()
{
    Answer a;
    a.body.assign(1, 'P');
    a.claimedLength = 64ll << 20;
    a.holdAfter = 1;
    return a;
}

HttpTestServer::Answer HttpTestServer::Answer::Drip()
{
    Answer a;
    a.body = std::string(1000, 'd');
    a.dripMs = 20;
    return a;
}

// Fills status, headers and body by position, so these must stay the first three fields of Answer,
// in that order.
HttpTestServer::Answer HttpTestServer::Answer::RedirectTo(const std::string& path)
{
    return Answer{302, {{"Location", path}}, ""};
}

HttpTestServer::HttpTestServer()
{
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_listen, 64);  // room for many transfers that connect at once
    socklen_t length = sizeof address;
    // Binding to port 0 lets the system choose a free port; this reads back which one it was, for
    // Url and Port.
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // The client must reach this server directly, whatever proxy the
    // environment names.
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    m_thread = std::thread([this] { Serve(); });
}

// The order matters. m_stop is set before Release so that a woken answer sees it. The serving
// thread is joined before m_answers is walked, since it may still add to it, and the socket is
// closed last because that thread polls it.
HttpTestServer::~HttpTestServer()
{
    m_stop = true;
    Release();
    if (m_thread.joinable()) m_thread.join();
    for (std::thread& answer : m_answers) answer.join();
    close(m_listen);
}

// Adding a path again replaces its answer in effect, as Read takes the last match. The lock allows
// this while the server runs.
void HttpTestServer::Route(const std::string& path, Answer answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes.emplace_back(path, std::move(answer));
}

std::string HttpTestServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<HttpTestServer::Request> HttpTestServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

// The flag stays set: answers that reach their hold later go straight on.
void HttpTestServer::Release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_released = true;
    m_release.notify_all();
}

void HttpTestServer::Serve()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (poll(&p, 1, kPollMs) <= 0) continue;
        int fd = accept(m_listen, nullptr, nullptr);
        if (fd < 0) continue;
        Answer answer;
        if (!Read(fd, &answer)) {
            close(fd);
            continue;
        }
        // The answer is captured by copy, since the local one is gone at the next turn of the loop
        // while this thread may still be sending.
        m_answers.emplace_back([this, fd, answer] {
            Send(fd, answer);
            close(fd);
        });
    }
}

// Sleeps in slices and returns false once the server stops; 50 ms become 20, 20 and 10.
bool HttpTestServer::Wait(int ms)
{
    for (int waited = 0; waited < ms && !m_stop; waited += kPollMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kPollMs, ms - waited)));
    return !m_stop;
}

bool HttpTestServer::Read(int fd, Answer* out)
{
    // The request: headers up to the blank line, then Content-Length bytes.
    std::string data;
    size_t headerEnd = std::string::npos;
    size_t want = 0;
    int idle = 0;
    while (!m_stop) {
        // Complete once the head, its 4-byte blank line and the body are in: with headerEnd 50 and
        // a Content-Length of 10, at 64 bytes.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + want) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kPollMs) <= 0) {
            // Only silence counts, as received data sets idle back to 0. The 251st empty poll in a
            // row passes the limit.
            if ((idle += kPollMs) > kIdleLimitMs) return false;
            continue;
        }
        char block[4096];
        ssize_t n = recv(fd, block, sizeof block, 0);
        if (n <= 0) return false;
        idle = 0;
        data.append(block, size_t(n));
        if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
            size_t at = 0;
            std::string head = data.substr(0, headerEnd);
            std::string lower = head;
            for (char& c : lower) c = char(tolower(static_cast<unsigned char>(c)));
            // Searched in the lower-case copy, whose offsets match those of head. The leading line
            // break keeps the name from matching inside another header, and 17 is the length of
            // the searched text.
            if ((at = lower.find("\r\ncontent-length:")) != std::string::npos)
                want = size_t(strtoul(head.c_str() + at + 17, nullptr, 10));
        }
    }
    if (headerEnd == std::string::npos) return false;

    Request request;
    std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    // The path lies between the first and the last space: "GET /a HTTP/1.1" has them at 3 and 6,
    // which gives "/a". A query string stays part of it.
    size_t space1 = first.find(' '), space2 = first.rfind(' ');
    request.method = first.substr(0, space1);
    request.path = first.substr(space1 + 1, space2 - space1 - 1);
    size_t at = lineEnd;
    while (at != std::string::npos && at < head.size()) {
        size_t next = head.find("\r\n", at + 2);
        std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            size_t value = line.find_first_not_of(' ', colon + 1);
            request.headers.emplace_back(line.substr(0, colon), value == std::string::npos ? "" : line.substr(value));
        }
        at = next;
    }
    request.body = data.substr(headerEnd + 4, want);

    Answer answer;
    answer.status = 404;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // No break, so the last route added for a path wins.
        for (const auto& route : m_routes)
            if (route.first == request.path) answer = route.second;
        // Recorded before anything is sent, so a client that has its answer finds its request in
        // Requests(). Requests that are hung up on are recorded too.
        m_requests.push_back(request);
    }
    *out = answer;
    return !answer.hangUp;
}

// The body bytes as the answer frames and paces them; false once the client
// is gone or the server ends.
bool HttpTestServer::SendBody(int fd, const Answer& answer, const std::string& bytes)
{
    const size_t step = answer.dripMs > 0 ? 1 : bytes.size();
    for (size_t at = 0; at < bytes.size(); at += step) {
        if (m_stop) return false;
        if (answer.dripMs > 0 && at > 0 && !Wait(answer.dripMs)) return false;
        std::string piece = bytes.substr(at, step);
        // Each piece becomes a chunk of its own, "5", line break, five bytes, line break. An empty
        // body skips the loop, which matters because a chunk of size 0 would end the encoding.
        if (answer.chunked) {
            char size[32];
            snprintf(size, sizeof size, "%zx\r\n", piece.size());
            piece = size + piece + "\r\n";
        }
        if (!SendAll(fd, piece)) return false;
        // Counts body bytes without the chunk framing, and only after they were handed to the
        // socket.
        m_sent += (long long)std::min(step, bytes.size() - at);
    }
    return true;
}

void HttpTestServer::Send(int fd, const Answer& answer)
{
    // Raw bytes bypass the head, the holding and the count in m_sent.
    if (!answer.raw.empty()) {
        SendAll(fd, answer.raw);
        return;
    }
    std::string reply = "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) + "\r\n";
    for (const auto& h : answer.headers) reply += h.first + ": " + h.second + "\r\n";
    if (answer.chunked)
        reply += "Transfer-Encoding: chunked\r\n";
    else if (answer.claimedLength >= 0)
        reply += "Content-Length: " + std::to_string(answer.claimedLength) + "\r\n";
    else if (!answer.endless)
        reply += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
    reply += "Connection: close\r\n\r\n";
    if (!SendAll(fd, reply)) return;
    std::string first = answer.body, rest;
    // With a body of 10 and holdAfter 4, 4 bytes go out before the hold and 6 after it. If
    // holdAfter reaches the body's length, the whole body goes first and the hold still happens.
    if (answer.holdAfter >= 0 && size_t(answer.holdAfter) < answer.body.size()) {
        first = answer.body.substr(0, size_t(answer.holdAfter));
        rest = answer.body.substr(size_t(answer.holdAfter));
    }
    if (!SendBody(fd, answer, first)) return;
    if (answer.holdAfter >= 0) {
        // Raised only after the first part was sent, so a test that sees Holding() knows those
        // bytes went out. It is not lowered on release.
        ++m_holding;
        std::unique_lock<std::mutex> lock(m_mutex);
        // Without a release the rest goes out after 10 seconds, so a forgotten Release() cannot
        // hang the test.
        m_release.wait_for(lock, std::chrono::seconds(10), [this] { return m_released || m_stop; });
    }
    if (!SendBody(fd, answer, rest)) return;
    if (answer.endless) {
        const std::string zeros(answer.dripMs > 0 ? 1 : 64 * 1024, '\0');
        while (SendBody(fd, answer, zeros)) {
        }
        return;
    }
    // The empty chunk that ends the encoding; an endless answer returns before it.
    if (answer.chunked) SendAll(fd, "0\r\n\r\n");
}

}  // namespace RunTest
