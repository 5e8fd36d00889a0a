// The HTTP built-ins against a server the test runs on 127.0.0.1: what each
// sends, and the result map its answer becomes.

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Files/IO/IO_Async.h"
#include "Files/State/Run_Globals.h"
#include "Files/Support/DS_Map.h"
#include "Files/State/Shell.h"
#include "file_test_support.h"
#include "Platform/MemoryManager.h"
#include "support/HttpTestServer.h"
#include "support/Wait.h"
#include "tests/Files/Run/run_test_support.h"

namespace {

using RunTest::HttpTestServer;

// Gives a map entry as text, so the tests compare numbers as strings such as "200" or "-1". A key
// that is not there is expected to read "<absent>".
std::string Entry(int mapId, const char* key) { return RunnerTest::MapEntryText(mapId, key); }

// Each test starts requests through the built-ins and collects them with Answer, which polls the
// client itself because no game loop runs here. The test framework builds a new fixture for each
// test, so routes and recorded requests do not carry over from one to the next.
class HttpBuiltins : public FileTest {
protected:
    // Waits for the request's answer, then does what the asynchronous pump
    // does with it; the result map's id.
    int Answer(double requestId)
    {
        // The built-ins return ids as reals, while the request list holds ints.
        int id = int(requestId);
        HTTP_REQ_CONTEXT* context = nullptr;
        // Up to 5000 polls with at least 2 ms between them, so a missing answer is reported after
        // 10 s or more instead of hanging the run.
        for (int i = 0; i < 5000 && !context; ++i) {
            Mac_HttpPoll();
            // Both the id and the state must match: several requests may be in the list at once,
            // and a test may collect them in another order than they finish.
            for (HTTP_REQ_CONTEXT* c = AsyncRequestList; c; c = c->m_pNext)
                if (c->m_id == id && c->m_state == ASYNC_STATE_COMPLETE) context = c;
            if (!context) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_NE(context, nullptr) << "no answer to request " << id;
        if (!context) return -1;
        // The context must leave the list before it is deleted below, or the next walk over
        // AsyncRequestList would follow a freed pointer.
        AsyncRequest_Unlink(context);
        int map = -1;
        // The callback makes the map, stores its id in map and returns the event number, the same
        // 62 that the HttpEvent test binds its handler to. The map then belongs to the caller, who
        // may destroy it with DsMap_Destroy.
        EXPECT_EQ(context->m_pResult(context, context->m_pUserData, &map), 62);
        // The cleanup callback is optional and takes the context, so it runs before the delete. A
        // context pointer that a test has kept is dangling once Answer returns.
        if (context->m_pCleanup) context->m_pCleanup(context);
        delete context;
        return map;
    }
    void TearDown() override
    {
        // Limits and clock are set through free functions, not on the fixture, so one test's small
        // bounds or fixed time would otherwise reach the next test.
        Mac_HttpSetLimits(Mac_HttpLimits{});
        Mac_HttpSetClock(nullptr);
        FileTest::TearDown();
    }
    HttpTestServer server;
};

TEST_F(HttpBuiltins, OnlyHttpAndHttpsAddressesStartARequest)
{
    // Only the kind is changed, so this value says it is an object without having been given one.
    // The built-ins must refuse it by its kind.
    RValue object = RValue_MakeUndefined();
    object.kind = VALUE_OBJECT;
    // Another scheme, an upper-case scheme, no scheme and a value that is not a string. The second
    // shows that the scheme is matched by case.
    for (const Arg& url : {Arg("ftp://127.0.0.1/x"), Arg("HTTP://127.0.0.1/x"), Arg("127.0.0.1"), Arg(object)}) {
        EXPECT_EQ(CallReal("http_get", {url}), -1);
        EXPECT_EQ(CallReal("http_post_string", {url, "x"}), -1);
        EXPECT_EQ(CallReal("http_get_file", {url, "f.txt"}), -1);
        EXPECT_EQ(CallReal("http_request", {url, "GET", -1, ""}), -1);
    }
    // A return of -1 alone would not show that nothing was queued, so the list and the count of
    // active transfers are checked after all the refused calls.
    EXPECT_EQ(AsyncRequestList, nullptr);
    EXPECT_EQ(Mac_HttpActiveCount(), 0);
}

TEST_F(HttpBuiltins, GetGivesTheTextMap)
{
    HttpTestServer::Answer hello;
    hello.body = "hello";
    server.Route("/hello", hello);
    server.Route("/empty", HttpTestServer::Answer{});

    double first = CallReal("http_get", {server.Url("/hello")});
    // Both requests are under way before either is collected, so Answer has to pick each one out
    // by its id.
    double second = CallReal("http_get", {server.Url("/empty")});
    EXPECT_EQ(second, first + 1);
    int map = Answer(first);
    EXPECT_EQ(Entry(map, "id"), std::to_string(int(first)));
    EXPECT_EQ(Entry(map, "url"), server.Url("/hello"));
    EXPECT_EQ(Entry(map, "result"), "hello");
    EXPECT_EQ(Entry(map, "http_status"), "200");
    EXPECT_EQ(Entry(map, "status"), "0");
    EXPECT_NE(Entry(map, "response_headers"), "<absent>");

    map = Answer(second);
    EXPECT_EQ(Entry(map, "result"), "");
    EXPECT_EQ(Entry(map, "status"), "-1") << "an empty answer";

    // A 404 with a body is still an answer that arrived: its text is the result, and the server's
    // verdict shows only in http_status.
    HttpTestServer::Answer missing;
    missing.status = 404;
    missing.body = "nope";
    server.Route("/missing", missing);
    map = Answer(CallReal("http_get", {server.Url("/missing")}));
    EXPECT_EQ(Entry(map, "http_status"), "404");
    EXPECT_EQ(Entry(map, "result"), "nope");
}

TEST_F(HttpBuiltins, AFailedTransferIsNoSuccess)
{
    HttpTestServer::Answer hangUp;
    hangUp.hangUp = true;
    server.Route("/gone", hangUp);
    int map = Answer(CallReal("http_get", {server.Url("/gone")}));
    EXPECT_EQ(Entry(map, "result"), "unknown error");
    EXPECT_EQ(Entry(map, "status"), "-1");
    EXPECT_EQ(Entry(map, "http_status"), "0");

    map = Answer(CallReal("http_get_file", {server.Url("/gone"), "dl/failed.bin"}));
    EXPECT_EQ(Entry(map, "status"), "-1");
    EXPECT_FALSE(Exists(SavePath("dl/failed.bin"))) << "an error text is never saved as the file";
}

TEST_F(HttpBuiltins, GetFileWritesIntoTheSaveArea)
{
    HttpTestServer::Answer data;
    // The length is given because the literal holds a zero byte: without it the string would end
    // after "bin". All 7 bytes must reach the file, so it cannot be written as zero-terminated
    // text.
    data.body = std::string("bin\0ary", 7);
    server.Route("/data", data);
    double id = CallReal("http_get_file", {server.Url("/data"), "downloads/new/file.bin"});
    // Checked before Answer is called, so no poll from this test has run yet.
    EXPECT_TRUE(Exists(SavePath("downloads/new"))) << "the folder is made when the request starts";
    int map = Answer(id);
    // For a file request the result is the path of the file, not its content.
    EXPECT_EQ(Entry(map, "result"), SavePath("downloads/new/file.bin"));
    EXPECT_EQ(Entry(map, "status"), "0");
    EXPECT_EQ(ReadText(SavePath("downloads/new/file.bin")), data.body);
}

TEST_F(HttpBuiltins, PostAndRequestSendTheirBodiesAndHeaders)
{
    HttpTestServer::Answer ok;
    ok.body = "answer";
    server.Route("/api", ok);

    int map = Answer(CallReal("http_post_string", {server.Url("/api"), "k=v"}));
    EXPECT_EQ(Entry(map, "result"), "answer");
    EXPECT_EQ(server.Requests().back().body, "k=v");
    EXPECT_EQ(server.Requests().back().method, "POST");

    int headers = DsMap_Create();
    DsMap_AddString(headers, "X-One", "1");
    DsMap_AddString(headers, "X-Two", "2");
    Answer(CallReal("http_request", {server.Url("/api"), "PATCH", headers, "text body"}));
    HttpTestServer::Request sent = server.Requests().back();
    EXPECT_EQ(sent.method, "PATCH");
    EXPECT_EQ(sent.body, "text body");
    EXPECT_EQ(sent.Header("X-One"), "1");
    EXPECT_EQ(sent.Header("X-Two"), "2");

    // A buffer that holds data is the body, as long as Content-Length says.
    int body = Buffer_Create(16, 1, 1);
    IBuffer* b = Buffer_Get(body);
    // The zero in second place tells the two ways of sizing the body apart: by length all four
    // bytes are sent, as text only "a".
    const char bytes[] = {'a', 0, 'b', 'c'};
    // This write is what makes the buffer a body. One that has had nothing written to it is filled
    // by the answer instead, as AnEmptyBufferReceivesTheAnswer shows.
    b->WriteRaw(bytes, 1, 4);
    int lengthMap = DsMap_Create();
    DsMap_AddString(lengthMap, "Content-Length", "4");
    Answer(CallReal("http_request", {server.Url("/api"), "POST", lengthMap, body}));
    EXPECT_EQ(server.Requests().back().body, std::string(bytes, 4));
    // Without Content-Length the buffer's text up to its first zero byte.
    Answer(CallReal("http_request", {server.Url("/api"), "POST", -1, body}));
    EXPECT_EQ(server.Requests().back().body, "a");
}

TEST_F(HttpBuiltins, AnEmptyBufferReceivesTheAnswer)
{
    HttpTestServer::Answer ok;
    ok.body = "0123456789";
    server.Route("/fill", ok);
    // Created with 4 bytes and answered with 10, so the buffer has to grow to take the whole body.
    int buffer = Buffer_Create(4, 1, 1);
    int map = Answer(CallReal("http_request", {server.Url("/fill"), "GET", -1, buffer}));
    EXPECT_EQ(server.Requests().back().body, "");
    EXPECT_EQ(Entry(map, "result"), "10") << "the buffer's new position";
    EXPECT_EQ(Entry(map, "contentLength"), "10");
    EXPECT_EQ(Entry(map, "sizeDownloaded"), "10");
    EXPECT_EQ(Entry(map, "status"), "0");
    // Looked up after the answer has come, because growing may move the data that m_pData points
    // to.
    IBuffer* b = Buffer_Get(buffer);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->m_pData), 10), ok.body);

    // A buffer deleted before the answer arrives is not written.
    int gone = Buffer_Create(4, 1, 1);
    // The buffer still exists when the request starts, so the request is accepted, and the loss
    // can only be noticed when the answer is delivered.
    double id = CallReal("http_request", {server.Url("/fill"), "GET", -1, gone});
    Buffer_Delete(gone);
    map = Answer(id);
    EXPECT_EQ(Entry(map, "status"), "-1");
}

// Answers a client must bound, each through http_get: they end soon, as
// failures that say why (never with the part of an endless body that came),
// and an answer's own encoding is never undone into more than it is.
TEST_F(HttpBuiltins, HostileAnswersEndAndSayWhy)
{
    // Small bounds keep the rows quick: 1 MiB ends the endless bodies and 1000 ms ends the drip.
    // The text in tooLarge spells out this memory bound, so the two must change together.
    Mac_HttpLimits limits;
    limits.memoryBody = 1 << 20;
    limits.memoryDeadlineMs = 1000;
    Mac_HttpSetLimits(limits);

    struct Row {
        const char* name;
        HttpTestServer::Answer answer;
        const char* status;
        const char* httpStatus;
        std::string result;   // the whole result, or its start when it ends in "..."
        const char* console;  // on the console, or null
    };
    const std::string tooLarge = "the answer is larger than 1 MiB (1048576 bytes), the most a request may hold in memory";
    const HttpTestServer::Answer endless = HttpTestServer::Answer::Endless();
    const HttpTestServer::Answer chunked = HttpTestServer::Answer::Endless(true);
    const HttpTestServer::Answer claimed = HttpTestServer::Answer::ClaimedAndHeld();
    const HttpTestServer::Answer drip = HttpTestServer::Answer::Drip();
    // The target must be the path that the loop below routes, or the redirect would not lead back
    // to itself.
    const HttpTestServer::Answer loop = HttpTestServer::Answer::RedirectTo("/hostile");
    // 16 MiB of zeros, deflated, sent as the answer's encoding.
    std::vector<uint8_t> zeros(16u << 20, 0);
    // packed goes in as the room available and comes back as the length used. compressBound gives
    // the worst case, so compress has room enough, and the resize then cuts off the unused tail.
    uLongf packed = compressBound(uLong(zeros.size()));
    std::string deflated(packed, '\0');
    compress(reinterpret_cast<Bytef*>(deflated.data()), &packed, zeros.data(), uLong(zeros.size()));
    deflated.resize(packed);
    // Deflate shrinks zeros about a thousandfold, so 16 MiB becomes some 16 KiB, far below the 1
    // MiB bound. Unpacked it would pass the bound and fail, so status 0 shows that it was left
    // packed. The row compares the first two bytes, the zlib header, which unpacked zeros would
    // not begin with.
    HttpTestServer::Answer bomb{200, {{"Content-Encoding", "deflate"}}, deflated};
    const Row rows[] = {
        {"an endless body", endless, "-1", "200", tooLarge, nullptr},
        {"an endless chunked body", chunked, "-1", "200", tooLarge, nullptr},
        {"a claimed length past the bound, held", claimed, "-1", "200", tooLarge, nullptr},
        {"a drip", drip, "-1", "200", "d...", "timed out"},
        {"a redirect to itself", loop, "-1", "302", "unknown error", "redirects followed"},
        {"not found", {404, {}, "Not Found"}, "0", "404", "Not Found", nullptr},
        {"a compressed bomb", bomb, "0", "200", deflated.substr(0, 2) + "...", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        server.Route("/hostile", r.answer);
        // Cleared for each row, so that a message found below comes from this row's request.
        console.Clear();
        int map = Answer(CallReal("http_get", {server.Url("/hostile")}));
        EXPECT_EQ(Entry(map, "status"), r.status);
        EXPECT_EQ(Entry(map, "http_status"), r.httpStatus);
        std::string result = Entry(map, "result");
        // "d..." has four characters and ends in dots, so only its first character is compared,
        // and a result of "ddd" matches. Without the dots the whole text must be equal.
        if (r.result.size() > 3 && r.result.compare(r.result.size() - 3, 3, "...") == 0)
            EXPECT_EQ(result.substr(0, r.result.size() - 3), r.result.substr(0, r.result.size() - 3)) << result.size();
        else
            EXPECT_EQ(result, r.result);
        if (r.console) {
            EXPECT_NE(Console().find(r.console), std::string::npos) << Console();
        }
        DsMap_Destroy(map);
    }
    EXPECT_EQ(Mac_HttpActiveCount(), 0);
}

// An answer cut off after any number of its bytes (in the status line, the
// headers or the body) ends the request, as a failure unless it is whole.
TEST_F(HttpBuiltins, AnAnswerCutAnywhereEnds)
{
    // These are 60 bytes, with the headers complete at 55. Content-Length is what exposes a cut
    // inside the body: without it, the closing of the connection would count as the end, and "hel"
    // would pass as a whole answer.
    const std::string whole = "HTTP/1.1 200 OK\r\nX-Game: corvane\r\nContent-Length: 5\r\n\r\nhello";
    for (size_t n = 1; n <= whole.size(); ++n) {
        SCOPED_TRACE(n);
        HttpTestServer::Answer cut;
        cut.raw = whole.substr(0, n);
        server.Route("/cut", cut);
        int map = Answer(CallReal("http_get", {server.Url("/cut")}));
        EXPECT_EQ(Entry(map, "status"), n == whole.size() ? "0" : "-1");
        if (n == whole.size()) {
            EXPECT_EQ(Entry(map, "result"), "hello");
        }
        DsMap_Destroy(map);
    }
    EXPECT_EQ(Mac_HttpActiveCount(), 0);
}

// However fast an answer comes, one poll takes at most 1 MiB of it, so that
// the game's loop goes on while it arrives.
TEST_F(HttpBuiltins, APollTakesAtMostAMebibyteOfAnAnswer)
{
    Mac_HttpLimits limits;
    limits.memoryBody = 8 << 20;
    Mac_HttpSetLimits(limits);
    server.Route("/endless", HttpTestServer::Answer::Endless());
    int id = int(CallReal("http_get", {server.Url("/endless")}));
    HTTP_REQ_CONTEXT* context = nullptr;
    // The pointer found here stays good during the wait, because Answer, which unlinks and deletes
    // contexts, is not called in this test.
    for (HTTP_REQ_CONTEXT* c = AsyncRequestList; c; c = c->m_pNext)
        if (c->m_id == id) context = c;
    ASSERT_NE(context, nullptr);
    int most = 0, polls = 0;
    ASSERT_TRUE(RunnerTest::WaitUntil([&] { return context->m_state == ASYNC_STATE_COMPLETE; },
                                      [&] {
                                          int before = context->m_received;
                                          Mac_HttpPoll();
                                          // The poll that completes the request is left out of
                                          // both measures, so they cover only polls during which
                                          // the answer was still arriving.
                                          if (context->m_state == ASYNC_STATE_COMPLETE) return;
                                          most = std::max(most, context->m_received - before);
                                          // Adds 1 only when bytes came, so idle polls do not
                                          // count as pieces.
                                          polls += context->m_received > before;
                                      }));
    EXPECT_LE(most, (1 << 20) + (64 << 10));
    // With 64 KiB of slack over the mebibyte, 8 MiB needs at least eight polls (8 / 1.0625 is
    // about 7.5). The last one completes the request and is not counted, which leaves seven.
    EXPECT_GE(polls, 7) << "8 MiB came in pieces";
    EXPECT_TRUE(context->m_failed);
}

// The poll's mebibyte is shared: with 32 endless answers at once, no poll
// takes more than 1 MiB of them all together, and every transfer moves on
// (each reaches its size, and none lags far behind the first to get there).
TEST_F(HttpBuiltins, ThePollsMebibyteIsSharedByEveryTransfer)
{
    Mac_HttpLimits limits;
    // 32 transfers of 4 MiB make 128 MiB in all, so at 1 MiB a poll the test takes 128 polls or
    // more.
    limits.memoryBody = 4 << 20;
    Mac_HttpSetLimits(limits);
    server.Route("/endless", HttpTestServer::Answer::Endless());
    std::vector<HTTP_REQ_CONTEXT*> contexts;
    for (int i = 0; i < 32; ++i) {
        int id = int(CallReal("http_get", {server.Url("/endless")}));
        for (HTTP_REQ_CONTEXT* c = AsyncRequestList; c; c = c->m_pNext)
            if (c->m_id == id) contexts.push_back(c);
    }
    ASSERT_EQ(contexts.size(), 32u);
    auto received = [&] {
        long long n = 0;
        for (HTTP_REQ_CONTEXT* c : contexts) n += c->m_received;
        return n;
    };
    auto complete = [&] {
        int n = 0;
        for (HTTP_REQ_CONTEXT* c : contexts) n += c->m_state == ASYNC_STATE_COMPLETE;
        return n;
    };
    long long most = 0;
    // Negative until a transfer has ended, so the snapshot below is taken once, in the first poll
    // that completes any.
    int leastAtFirstEnd = -1;
    ASSERT_TRUE(RunnerTest::WaitUntil([&] { return complete() == 32; },
                                      [&] {
                                          long long before = received();
                                          Mac_HttpPoll();
                                          most = std::max(most, received() - before);
                                          // A completed context holds its failed body: the
                                          // others are looked at, as the first one ends.
                                          if (leastAtFirstEnd < 0 && complete() > 0) {
                                              // The starting value for the minimum. It stays if
                                              // all 32 end in the same poll, and the check below
                                              // then holds, since none lagged.
                                              leastAtFirstEnd = INT32_MAX;
                                              for (HTTP_REQ_CONTEXT* c : contexts)
                                                  if (c->m_state != ASYNC_STATE_COMPLETE)
                                                      leastAtFirstEnd = std::min(leastAtFirstEnd, c->m_received);
                                          }
                                      }))
        << complete() << " of 32 ended";
    EXPECT_LE(most, 1 << 20) << "the most one poll took of all the answers";
    // When the first transfer reaches 4 MiB, the slowest must have at least a quarter of that.
    // Serving the list in order until the mebibyte is used up would leave the later ones at
    // nothing.
    EXPECT_GE(leastAtFirstEnd, 1 << 20) << "the least any transfer had when the first reached its size";
    for (HTTP_REQ_CONTEXT* c : contexts) EXPECT_TRUE(c->m_failed);
}

// The bounds a game meets are the defaults, each shown at its edge: an
// answer held in memory may have 32 MiB, announced or streamed, and not a
// byte more; a request may take 120 s on the client's clock and not a
// millisecond more, ending with the part that came.
TEST_F(HttpBuiltins, TheDefaultBoundsAreThirtyTwoMebibytesAndTwoMinutes)
{
    Mac_HttpSetLimits(Mac_HttpLimits{});
    const long long cap = 32ll << 20;
    const std::string tooLarge =
        "the answer is larger than 32 MiB (33554432 bytes), the most a request may hold in memory";

    HttpTestServer::Answer claimed;
    claimed.body = "x";
    // One byte over the bound is announced, but only one byte is sent before the server holds. The
    // failure can therefore come only from the announced length, not from counting what arrived.
    claimed.claimedLength = cap + 1;
    claimed.holdAfter = 1;
    server.Route("/claimed", claimed);
    int map = Answer(CallReal("http_get", {server.Url("/claimed")}));
    EXPECT_EQ(Entry(map, "status"), "-1");
    EXPECT_EQ(Entry(map, "result"), tooLarge) << "a length past the bound fails as it is announced";
    DsMap_Destroy(map);

    HttpTestServer::Answer whole;
    whole.body = std::string(size_t(cap), 'w');
    // A chunked answer announces no length, so here the client has to count the bytes as they
    // come.
    whole.chunked = true;
    server.Route("/whole", whole);
    map = Answer(CallReal("http_get", {server.Url("/whole")}));
    EXPECT_EQ(Entry(map, "status"), "0");
    EXPECT_EQ(Entry(map, "result").size(), size_t(cap)) << "an answer of exactly the bound is whole";
    DsMap_Destroy(map);

    // The body is now 33554433 bytes and still chunked, so only the last byte makes the difference
    // from the answer that passed.
    whole.body += 'w';
    server.Route("/over", whole);
    map = Answer(CallReal("http_get", {server.Url("/over")}));
    EXPECT_EQ(Entry(map, "status"), "-1");
    const std::string over = Entry(map, "result");
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print the whole result on a failure,
    // which could be 32 MiB of text.
    EXPECT_TRUE(over == tooLarge) << "one streamed byte past the bound; the result has " << over.size() << " bytes";
    DsMap_Destroy(map);

    // Static, so that the clock lambda can read it without a capture. The initialiser runs only
    // once, so the time is assigned again below for a repeated run.
    static int64_t s_now = 0;
    s_now = 1000;
    Mac_HttpSetClock([] { return s_now; });
    HttpTestServer::Answer slow;
    slow.body = "ab";
    slow.holdAfter = 1;
    server.Route("/slow", slow);
    int id = int(CallReal("http_get", {server.Url("/slow")}));
    HTTP_REQ_CONTEXT* context = nullptr;
    for (HTTP_REQ_CONTEXT* c = AsyncRequestList; c; c = c->m_pNext)
        if (c->m_id == id) context = c;
    ASSERT_NE(context, nullptr);
    // The client's clock stands still during this wait, so the time limit cannot strike before the
    // first byte is in.
    ASSERT_TRUE(RunnerTest::WaitUntil([&] { return context->m_received == 1; }, [] { Mac_HttpPoll(); }));
    // The request started at 1000, so this is exactly 120000 ms later and still allowed. The step
    // to 121001 below is the first moment past the limit.
    s_now = 1000 + 120000;
    Mac_HttpPoll();
    EXPECT_NE(context->m_state, ASYNC_STATE_COMPLETE) << "a request may take 120 s";
    console.Clear();
    s_now = 1000 + 120001;
    Mac_HttpPoll();
    Mac_HttpSetClock(nullptr);
    ASSERT_EQ(context->m_state, ASYNC_STATE_COMPLETE) << "and not a millisecond more";
    map = Answer(id);
    EXPECT_EQ(Entry(map, "status"), "-1");
    EXPECT_EQ(Entry(map, "result"), "a") << "the part that came";
    EXPECT_NE(Console().find("Download Error : timed out after 120000 ms, the most a request may take\n"),
              std::string::npos)
        << Console();
    DsMap_Destroy(map);
    // /claimed and /slow were both set to hold after their first byte, so the server is told to
    // let go of them before the test ends.
    server.Release();
    EXPECT_EQ(Mac_HttpActiveCount(), 0);
}

// A length the server claims sizes nothing: ten requests that announce
// 64 MiB each and send one byte take no more memory than their bytes.
TEST_F(HttpBuiltins, AClaimedLengthCostsNothingBeforeItsBytesCome)
{
    Mac_HttpLimits limits;
    limits.memoryBody = 128ll << 20;  // the claims are within the bound
    Mac_HttpSetLimits(limits);
    server.Route("/claim", HttpTestServer::Answer::ClaimedAndHeld());

    MemoryStats before;
    // The peak is reset before the starting total is read, so it reflects this test and not an
    // earlier, larger one.
    MemoryManager::ResetPeak();
    MemoryManager::GetStats(before);
    std::vector<int> ids;
    for (int i = 0; i < 10; ++i) ids.push_back(int(CallReal("http_get", {server.Url("/claim")})));
    // Counts requests that have their headers and exactly one byte, so memory is measured when all
    // ten claims are known to the client.
    auto receiving = [&] {
        int n = 0;
        for (HTTP_REQ_CONTEXT* c = AsyncRequestList; c; c = c->m_pNext)
            n += c->m_state == ASYNC_STATE_RECEIVING && c->m_received == 1;
        return n;
    };
    ASSERT_TRUE(RunnerTest::WaitUntil([&] { return receiving() == 10; }, [] { Mac_HttpPoll(); }));
    MemoryStats after;
    MemoryManager::GetStats(after);
    // Buffers sized by the claims would take 640 MiB. The bound of 16 MiB leaves about 1.6 MiB for
    // each request.
    EXPECT_LT(after.peakBytes - before.totalBytes, 16ll << 20);
    for (HTTP_REQ_CONTEXT* c = AsyncRequestList; c; c = c->m_pNext)
        EXPECT_EQ(c->m_contentLength, 64 << 20) << "the claim is reported";
    server.Release();  // the rest never comes: each ends as a failure
    for (int id : ids) {
        int map = Answer(id);
        EXPECT_EQ(Entry(map, "status"), "-1");
        DsMap_Destroy(map);
    }
}

// The whole path: http_get in a running game, the client polled each tick,
// and event 62 with the map as async_load.
TEST(HttpEvent, AnAnswerRaisesTheHttpEvent)
{
    using namespace RunTestSupport;
    // Declared before the harness, so it is destroyed after it and outlives the game that talks to
    // it.
    HttpTestServer server;
    HttpTestServer::Answer answer;
    answer.body = "pong";
    answer.headers = {{"X-Game", "corvane"}};
    server.Route("/ping", answer);

    RunHarness h;
    // Neither a valid id nor the -1 of a refused request, so a create handler that never ran also
    // fails the check after Start.
    double request = -2;
    std::vector<std::string> seen;
    int32_t create = h.Code("create", [&](CInstance*, CInstance*) { request = CallReal("http_get", {server.Url("/ping")}); });
    int32_t async = h.Code("http", [&](CInstance*, CInstance*) {
        // Progress events are noted and left at once. Only the final map is read for its headers,
        // since std::stoi would throw on an entry that is not a number.
        if (Entry(g_AsyncLoad, "status") == "1") {
            seen.push_back("progress");
            return;
        }
        // response_headers holds the id of a second map, given as text like any other entry, so it
        // takes one more lookup to reach X-Game.
        int headers = std::stoi(Entry(g_AsyncLoad, "response_headers"));
        seen.push_back(Entry(g_AsyncLoad, "id") + " " + Entry(g_AsyncLoad, "status") + " " +
                       Entry(g_AsyncLoad, "result") + " " + Entry(g_AsyncLoad, "http_status") + " " +
                       Entry(headers, "X-Game"));
    });
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvCreate, 0, create).On(gdw::kEvOther, 62, async));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    ASSERT_TRUE(h.Start());
    ASSERT_GE(request, 0);
    // The game's own tick polls the client and raises the event here, with no help from the
    // fixture's Answer. The loop ends at the first event of either sort.
    for (int i = 0; i < 5000 && seen.empty(); ++i) {
        h.Tick();
        if (seen.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Progress events (status 1) may come first; the last one is the answer.
    ASSERT_FALSE(seen.empty());
    for (int i = 0; i < 5000 && seen.back() == "progress"; ++i) {
        h.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // For request id 5 this would read "5 0 pong 200 corvane": id, status, result, http_status and
    // the header.
    EXPECT_EQ(seen.back(), std::to_string(int(request)) + " 0 pong 200 corvane");
    // The game's loop must have taken the finished request off the list itself.
    EXPECT_EQ(AsyncRequestList, nullptr);
}

}  // namespace
