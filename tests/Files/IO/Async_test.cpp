// The asynchronous request queue: contexts, header parsing, completion,
// posted results, and HTTP requests through the application's client
// against a server the test runs on 127.0.0.1.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "Files/IO/IO_Async.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Values.h"
#include "Files/State/Shell.h"
#include "support/HttpTestServer.h"
#include "support/RunnerTestUtil.h"

namespace {

using RunTest::HttpTestServer;

class AsyncQueue : public ::testing::Test {
protected:
    // The request queue and the data-structure maps are global, so both are emptied before and
    // after each test.
    void SetUp() override
    {
        AsyncRequest_FreeAll();
        Ds_FreeAll();
    }
    void TearDown() override
    {
        AsyncRequest_FreeAll();
        Ds_FreeAll();
    }
    static std::string Value(int mapId, const char* key) { return RunnerTest::MapEntryText(mapId, key); }
    // Walks the global singly linked request list by `m_pNext` and returns the first context with
    // the id, or null.
    static HTTP_REQ_CONTEXT* Find(int id)
    {
        for (HTTP_REQ_CONTEXT* c = AsyncRequestList; c; c = c->m_pNext)
            if (c->m_id == id) return c;
        return nullptr;
    }
    // Polls the client until the condition holds (at most ten seconds).
    template <class F>
    static bool PollUntil(F done)
    {
        // 5000 rounds with a 2 ms sleep each give about ten seconds; requests move forward only
        // when the client is polled.
        for (int i = 0; i < 5000; ++i) {
            Mac_HttpPoll();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    static bool Complete(int id)
    {
        HTTP_REQ_CONTEXT* c = Find(id);
        return c && c->m_state == ASYNC_STATE_COMPLETE;
    }
    static std::string Body(const HTTP_REQ_CONTEXT* c)
    {
        // The first `m_received` bytes of the buffer, with any zero bytes kept.
        return std::string(reinterpret_cast<const char*>(c->m_pBuffer), size_t(c->m_received));
    }
    // A result function that ignores its arguments and returns a fixed value.
    static int NoMap(HTTP_REQ_CONTEXT*, void*, int*) { return 62; }
    RunnerTest::ConsoleCapture console;
};

TEST_F(AsyncQueue, HeaderLinesKeepTheFirstOfAName)
{
    // The cases show the rules: "A: 3" after the blank line is not stored, a value may itself
    // contain ": ", lines without ": " (such as "C:tight") are dropped, an empty name or an empty
    // value is kept, and the last line needs no line end.
    struct Case {
        const char* text;
        std::vector<std::pair<const char*, const char*>> expected;
        int size;
    } cases[] = {
        {"A: 1\r\nB: 2\r\n\r\nA: 3\r\n", {{"A", "1"}, {"B", "2"}}, 2},
        {"Name: a: b\r\nnocolon\r\nC:tight\r\n", {{"Name", "a: b"}}, 1},
        {": empty name\r\nD: \r\n", {{"", "empty name"}, {"D", ""}}, 2},
        {"E: last without line end", {{"E", "last without line end"}}, 1},
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        // A context with no URL and no buffer, used only to parse headers.
        HTTP_REQ_CONTEXT* context = new HTTP_REQ_CONTEXT(nullptr, 0, NoMap, nullptr, nullptr, false);
        context->ParseHeaders(c.text);
        // A null text must leave the parsed headers as they are, so the sizes checked below still
        // hold.
        context->ParseHeaders(nullptr);
        EXPECT_EQ(DsMap_Get(context->m_headerMap)->Size(), c.size) << c.text;
        for (const auto& [name, value] : c.expected) EXPECT_EQ(Value(context->m_headerMap, name), value) << c.text;
        AsyncRequest_Unlink(context);
        // The map id is saved before the delete, because the context is gone afterwards.
        int headers = context->m_headerMap;
        delete context;
        EXPECT_EQ(DsMap_Get(headers), nullptr) << "the header map goes with the context";
    }
}

TEST_F(AsyncQueue, CompletionFillsEveryContextOfTheId)
{
    HTTP_REQ_CONTEXT* c = new HTTP_REQ_CONTEXT("http://x/", HTTP_BODY_BUFFER_SIZE, NoMap, nullptr, nullptr, false);
    // A new context starts pending, with status 200 and its buffer filled with 0xFF.
    EXPECT_EQ(c->m_state, ASYNC_STATE_PENDING);
    EXPECT_EQ(c->m_httpStatus, 200);
    EXPECT_EQ(c->m_pBuffer[0], 0xFF);
    std::string big(200000, 'z');
    // A 200000-byte body is larger than the starting buffer, so it is replaced by one of exactly
    // that size; the status, headers and final URL are taken over too.
    HTTP_RequestComplete(big.data(), 201, "K: v\r\n", c->m_id, int(big.size()), "http://final/");
    EXPECT_EQ(c->m_state, ASYNC_STATE_COMPLETE);
    EXPECT_EQ(c->m_httpStatus, 201);
    EXPECT_EQ(c->m_bufferSize, 200000) << "the 128 KB buffer is replaced by one that fits";
    EXPECT_EQ(Body(c), big);
    EXPECT_STREQ(c->m_pURL, "http://final/");
    EXPECT_EQ(Value(c->m_headerMap, "K"), "v");

    // An id no context carries changes nothing.
    HTTP_REQ_CONTEXT* other = new HTTP_REQ_CONTEXT("http://y/", 16, NoMap, nullptr, nullptr, false);
    // `m_id + 100` matches no context in the queue.
    HTTP_RequestComplete("abc", 500, "", other->m_id + 100, 3, nullptr);
    EXPECT_EQ(other->m_state, ASYNC_STATE_PENDING);
    // `other` was made right after `c`, so its id is one higher.
    EXPECT_EQ(other->m_id, c->m_id + 1) << "ids count up";
}

TEST_F(AsyncQueue, PostedMapsGoToTheTailAndAreDestroyedOnce)
{
    int first = DsMap_Create(), second = DsMap_Create();
    HTTP_REQ_CONTEXT* http = new HTTP_REQ_CONTEXT("http://x/", 0, NoMap, nullptr, nullptr, false);
    AsyncEvent_PostMap(first, 70);
    AsyncEvent_PostMap(second, 71);
    // The queue is now: the callback at the head, then `http`, then the two posted maps in the
    // order they were posted.
    int callback = AsyncEvent_PostCallback(NoMap, nullptr);
    ASSERT_EQ(AsyncRequestList->m_id, callback) << "callbacks go to the head";
    EXPECT_EQ(AsyncRequestList->m_pNext, http);
    HTTP_REQ_CONTEXT* posted = http->m_pNext;
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->m_state, ASYNC_STATE_COMPLETE);
    // Exactly two contexts follow `http`.
    EXPECT_EQ(posted->m_pNext->m_pNext, nullptr);

    // What the pump does: deliver, destroy the shown map, then clean up.  A
    // map made in the freed slot meanwhile survives the cleanup.
    int shown = -1;
    // The posted result function returns the event number given to AsyncEvent_PostMap and hands
    // back the map id through its last argument.
    EXPECT_EQ(posted->m_pResult(posted, posted->m_pUserData, &shown), 70);
    EXPECT_EQ(shown, first);
    DsMap_Destroy(shown);
    // The new map reuses the id that was just freed, so a cleanup that destroyed by id alone would
    // take it.
    int reused = DsMap_Create();
    ASSERT_EQ(reused, first);
    posted->m_pCleanup(posted);
    EXPECT_NE(DsMap_Get(reused), nullptr);

    // A posted map that was never shown is destroyed by the cleanup.
    HTTP_REQ_CONTEXT* undelivered = posted->m_pNext;
    // The second posted map was never handed out, so its cleanup destroys it.
    undelivered->m_pCleanup(undelivered);
    EXPECT_EQ(DsMap_Get(second), nullptr);
}

TEST_F(AsyncQueue, GetReportsProgressAndCompletesWithHeaders)
{
    HttpTestServer server;
    HttpTestServer::Answer answer;
    answer.body = std::string(100, 'b');
    answer.headers = {{"X-Dup", "first"}, {"X-Dup", "second"}, {"X-Pair", "a: b"}};
    // The test then checks that no more than 10 body bytes arrived before Release is called.
    answer.holdAfter = 10;
    server.Route("/slow", answer);

    int id = HTTP_Get(server.Url("/slow").c_str(), 0, NoMap, nullptr, nullptr);
    // While a GET is receiving, it reports progress: a partial byte count and the length from
    // Content-Length.
    ASSERT_TRUE(PollUntil([&] { return Find(id)->m_state == ASYNC_STATE_RECEIVING; }));
    HTTP_REQ_CONTEXT* c = Find(id);
    EXPECT_GT(c->m_received, 0);
    EXPECT_LE(c->m_received, 10);
    EXPECT_EQ(c->m_contentLength, 100);
    server.Release();
    ASSERT_TRUE(PollUntil([&] { return Complete(id); }));
    EXPECT_EQ(c->m_httpStatus, 200);
    EXPECT_EQ(Body(c), answer.body);
    EXPECT_FALSE(c->m_failed);
    // Of two headers with the same name, the first is kept, and a value containing ": " stays
    // whole.
    EXPECT_EQ(Value(c->m_headerMap, "X-Dup"), "first");
    EXPECT_EQ(Value(c->m_headerMap, "X-Pair"), "a: b");
    EXPECT_EQ(Value(c->m_headerMap, "Content-Length"), "100");
    EXPECT_EQ(server.Requests().at(0).method, "GET");
    // A completed transfer no longer counts as active.
    EXPECT_EQ(Mac_HttpActiveCount(), 0);
}

TEST_F(AsyncQueue, PostAndOtherMethodsReportNoProgress)
{
    HttpTestServer server;
    HttpTestServer::Answer answer;
    answer.status = 201;
    answer.body = std::string(50, 'p');
    answer.holdAfter = 5;
    server.Route("/post", answer);

    int id = HTTP_Post(server.Url("/post").c_str(), "a=1&b=2", NoMap, nullptr, nullptr);
    // Once the server is holding, about 50 more polls show that a POST stays pending with
    // `m_contentLength` at -1: it reports no progress.
    ASSERT_TRUE(PollUntil([&] { return server.Holding(); }));
    for (int i = 0; i < 50; ++i) {
        Mac_HttpPoll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Find(id)->m_state, ASYNC_STATE_PENDING);
    EXPECT_EQ(Find(id)->m_contentLength, -1);
    server.Release();
    ASSERT_TRUE(PollUntil([&] { return Complete(id); }));
    EXPECT_EQ(Find(id)->m_httpStatus, 201);
    EXPECT_EQ(Body(Find(id)), answer.body);
    HttpTestServer::Request sent = server.Requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.body, "a=1&b=2");
    // A POST is sent with the form content type.
    EXPECT_EQ(sent.Header("Content-Type"), "application/x-www-form-urlencoded");

    // An empty post still says what it is.
    int empty = HTTP_Post(server.Url("/post").c_str(), nullptr, NoMap, nullptr, nullptr);
    ASSERT_TRUE(PollUntil([&] { return Complete(empty); }));
    EXPECT_EQ(server.Requests().at(1).Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(server.Requests().at(1).body, "");

    // Any method: the header text's pieces that split into exactly two.
    int put = HTTP_Request(server.Url("/post").c_str(), "PUT",
                           "X-A: 1\r\nX-B: two: parts\r\nnocolon\r\n\r\nX-C: 3\r\n", "payload", NoMap, nullptr,
                           nullptr, -1);
    ASSERT_TRUE(PollUntil([&] { return Complete(put); }));
    sent = server.Requests().at(2);
    EXPECT_EQ(sent.method, "PUT");
    EXPECT_EQ(sent.body, "payload");
    EXPECT_EQ(sent.Header("X-A"), "1");
    EXPECT_EQ(sent.Header("X-C"), "3");
    EXPECT_EQ(sent.Count("X-B"), 0);
    // With an explicit length of 3, the zero byte inside the body is sent.
    int binary = HTTP_Request(server.Url("/post").c_str(), "POST", nullptr, "a\0b", NoMap, nullptr, nullptr, 3);
    ASSERT_TRUE(PollUntil([&] { return Complete(binary); }));
    EXPECT_EQ(server.Requests().at(3).body, std::string("a\0b", 3));
}

TEST_F(AsyncQueue, AFailedRequestCompletesWithItsErrorText)
{
    HttpTestServer server;
    HttpTestServer::Answer hangUp;
    // The server closes the connection instead of answering.
    hangUp.hangUp = true;
    server.Route("/gone", hangUp);
    int id = HTTP_Get(server.Url("/gone").c_str(), 0, NoMap, nullptr, nullptr);
    ASSERT_TRUE(PollUntil([&] { return Complete(id); }));
    HTTP_REQ_CONTEXT* c = Find(id);
    EXPECT_TRUE(c->m_failed);
    // A failed request completes with the error text as its body and no headers, and the failure
    // is printed to the console.
    EXPECT_EQ(Body(c), "unknown error");
    EXPECT_EQ(DsMap_Get(c->m_headerMap)->Size(), 0);
    EXPECT_NE(console.Text().find("Download Error : "), std::string::npos);

    // Nothing listens on a port that was just given back.
    HttpTestServer* closed = new HttpTestServer();
    std::string url = closed->Url("/x");
    delete closed;
    int refused = HTTP_Get(url.c_str(), 0, NoMap, nullptr, nullptr);
    ASSERT_TRUE(PollUntil([&] { return Complete(refused); }));
    EXPECT_TRUE(Find(refused)->m_failed);

    // Other schemes are never fetched, redirects included.
    int file = HTTP_Get("file:///etc/hostname", 0, NoMap, nullptr, nullptr);
    ASSERT_TRUE(PollUntil([&] { return Complete(file); }));
    EXPECT_TRUE(Find(file)->m_failed);
    EXPECT_EQ(Body(Find(file)), "unknown error");
}

TEST_F(AsyncQueue, DroppingTheQueueEndsTransfers)
{
    HttpTestServer server;
    HttpTestServer::Answer held;
    held.body = "0123456789";
    held.holdAfter = 2;
    server.Route("/held", held);
    // The server holds after 2 of the 10 body bytes, which leaves one transfer active.
    HTTP_Get(server.Url("/held").c_str(), 0, NoMap, nullptr, nullptr);
    ASSERT_TRUE(PollUntil([&] { return server.Holding(); }));
    EXPECT_EQ(Mac_HttpActiveCount(), 1);
    // Freeing the queue ends the active transfer as well as emptying the list.
    AsyncRequest_FreeAll();
    EXPECT_EQ(Mac_HttpActiveCount(), 0);
    EXPECT_EQ(AsyncRequestList, nullptr);
    server.Release();
}

}  // namespace
