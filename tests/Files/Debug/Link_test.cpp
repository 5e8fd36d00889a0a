// The debugger link over a real TCP connection on 127.0.0.1: the handshake,
// framing and dispatch of requests, pausing, the announcement, the commands'
// payloads, breakpoints with the engine's paused loop, and the poll thread.

#include <thread>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Graphics/GR_DrawState.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Variable/Variable_Access.h"
#include "debug_test_support.h"

using namespace DebugTest;
using NetTest::Bytes;

namespace {

// The complete 16-byte frame that answers a heartbeat. Tests compare replies to it byte for byte.
const Bytes kHeartbeatReply = {0xDE, 0xC0, 0x11, 0xBE, 0x10, 0x00, 0x00, 0x00,
                               0x0F, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The memory figure comes from the system allocator's statistics, which an
// address-sanitizer build replaces (it reports nothing there).
void ExpectMemoryFigure(uint32_t figure)
{
#if defined(__SANITIZE_ADDRESS__)
    (void)figure;
#else
    // Checked only outside address-sanitizer builds, which report no figure.
    EXPECT_GT(figure, 0u) << "bytes in use";
#endif
}

// An array value of `rows` rows; row r holds the one real r.
RValue ArrayOfRows(int rows)
{
    RValue v = RValue_MakeUndefined();
    // Writes from the last row down to row 0; row r gets the real r at column 0. For rows=3 that
    // is row 2, then 1, then 0.
    for (int r = rows - 1; r >= 0; --r) *RValue_ArrayElementForWrite(&v, ArrayIndex_Pack(r, 0)) = RValue_MakeReal(r);
    return v;
}

// The values a list view of a DataStructures reply shows.
std::vector<Reader::Value> ListItems(Reader& r)
{
    // Skips the four header words and returns the count of values that follow them.
    std::vector<Reader::Value> out;
    r.U32();  // kind
    r.U32();  // id
    r.U32();  // first index
    r.U32();  // size
    const uint32_t count = r.U32();
    for (uint32_t i = 0; i < count; ++i) out.push_back(r.Val());
    return out;
}

// A watch record as the debugger compiles it.
struct WatchRecord {
    uint32_t id = 1;
    Bytes code;
    // Each fix-up pairs a name with the byte offsets in code where that name's index goes.
    // variables and functions share this layout.
    std::vector<std::pair<std::string, std::vector<uint32_t>>> variables, functions;
    std::vector<std::string> strings;
    // Byte offsets of string operands that are to refer to this watch's own strings.
    std::vector<uint32_t> stringOperands;

    void AppendTo(Request& r) const
    {
        // The wire order is id, the text "expression", code length, code bytes, variable fix-ups,
        // function fix-ups, strings, then string-operand offsets.
        r.U32(id).Text("expression").U32(uint32_t(code.size())).Raw(code);
        // Both fix-up lists go out the same way: a count, then each name with its offset count and
        // offsets.
        for (const auto* fixups : {&variables, &functions}) {
            r.U32(uint32_t(fixups->size()));
            for (const auto& f : *fixups) {
                r.Text(f.first).U32(uint32_t(f.second.size()));
                for (uint32_t o : f.second) r.U32(o);
            }
        }
        r.U32(uint32_t(strings.size()));
        for (const std::string& s : strings) r.Text(s);
        r.U32(uint32_t(stringOperands.size()));
        for (uint32_t o : stringOperands) r.U32(o);
    }
};

Bytes Assemble(const std::string& source)
{
    std::string error;
    auto p = VMAsm_Assemble(source, &error);
    EXPECT_TRUE(p) << error;
    // On a failed assembly the failure is recorded, and an empty code is returned so the test can
    // go on.
    if (!p) return {};
    return Bytes(p->buffer->m_pCode, p->buffer->m_pCode + p->buffer->m_size);
}

// The values the watches of one request evaluate to, by watch id.
std::vector<std::pair<uint32_t, Reader::Value>> Evaluate(Session& s, const std::vector<WatchRecord>& watches)
{
    // All watches travel in one request. The reply is a count followed by one id/value pair per
    // watch.
    Request r(DEBUG_CMD_WATCHES);
    r.U32(uint32_t(watches.size()));
    for (const WatchRecord& w : watches) w.AppendTo(r);
    Reader reply = Payload(s.Ask(r), DEBUG_CMD_WATCHES);
    std::vector<std::pair<uint32_t, Reader::Value>> out;
    const uint32_t n = reply.U32();
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t id = reply.U32();
        out.emplace_back(id, reply.Val());
    }
    EXPECT_TRUE(reply.AtEnd());
    return out;
}

}  // namespace

// --- Connection and framing ------------------------------------------------------------------------

TEST(DebugLink, TheHandshakeConnectsAndAHeartbeatIsAnsweredInSixteenBytes)
{
    Session s;
    ASSERT_TRUE(s.Start());
    EXPECT_TRUE(Contains(s.h.Console(), "Creating Debugger server port:" + std::to_string(s.port) + "\n"));
    EXPECT_TRUE(Contains(s.h.Console(), "Debugger connected\n"));
    EXPECT_TRUE(Debug_HasServer());
    EXPECT_EQ(s.Ask(Request(DEBUG_CMD_HEARTBEAT)), kHeartbeatReply);
}

TEST(DebugLink, UnknownCommandsAreLoggedAndAnsweredWithNothing)
{
    Session s;
    ASSERT_TRUE(s.Start());
    // Unknown values include 0 and 0xFFFFFFFF. A heartbeat is queued behind each one, and because
    // the first 16 bytes read are the heartbeat's, the unknown command got no reply at all.
    for (uint32_t command : {5u, 0u, 20u, 0xFFFFFFFFu}) {
        s.h.ClearConsole();
        Bytes frames = Request(command).Frame();
        Bytes beat = Request(DEBUG_CMD_HEARTBEAT).Frame();
        frames.insert(frames.end(), beat.begin(), beat.end());
        ASSERT_TRUE(s.client->Send(frames));
        EXPECT_EQ(s.ReadReply(), kHeartbeatReply) << "the first reply is the heartbeat's, command " << command;
        // The command is logged as a signed int, so 0xFFFFFFFF appears as -1.
        EXPECT_TRUE(Contains(s.h.Console(),
                             "ProcessDebugPacket called with unknown command " + std::to_string(int(command)) + "\n"))
            << s.h.Console();
    }
}

TEST(DebugLink, ABatchEchoesEveryCommandAndOnlyReplyCommandsAddPayload)
{
    Session s;
    ASSERT_TRUE(s.Start());
    s.h.ClearConsole();
    Request r(DEBUG_CMD_BATCH);
    // The batch holds five commands: 2, 3 and 9 (which the batch reader does not know),
    // SET_DS_VALUE with kind 7, and STATUS with flags 0.
    r.S32(5).S32(2).S32(3).S32(9).S32(DEBUG_CMD_SET_DS_VALUE);
    r.U32(7).U32(0).U32(0).U32(0).U32(0).F64(1.0);  // an unknown kind: result 0
    r.S32(DEBUG_CMD_STATUS).S32(0);
    Reader p = Payload(s.Ask(r), DEBUG_CMD_BATCH);
    // The reply echoes the count and every command word. The unknown commands add nothing after
    // their word, SET_DS_VALUE adds its result of 0, and STATUS adds its running payload.
    EXPECT_EQ(p.U32(), 5u);
    EXPECT_EQ(p.U32(), 2u);
    EXPECT_EQ(p.U32(), 3u);
    EXPECT_EQ(p.U32(), 9u);
    EXPECT_EQ(p.U32(), uint32_t(DEBUG_CMD_SET_DS_VALUE));
    EXPECT_EQ(p.U32(), 0u);
    EXPECT_EQ(p.U32(), uint32_t(DEBUG_CMD_STATUS));
    EXPECT_EQ(p.U32(), 0u) << "running";
    EXPECT_EQ(p.U32(), 0u) << "no globals asked for";
    // Six pool sizes sit between the global count and the instance count.
    for (int i = 0; i < 6; ++i) p.U32();
    EXPECT_EQ(p.U32(), 0u) << "no instance list asked for";
    EXPECT_TRUE(p.AtEnd());
    for (int c : {2, 3, 9})
        EXPECT_TRUE(Contains(s.h.Console(), "Debug_ReadCommand: unknown command " + std::to_string(c) + "\n"));
    EXPECT_FALSE(g_Paused) << "a pause inside a batch does nothing";

    // A batch that claims more commands than it holds answers those present.
    Request cut(DEBUG_CMD_BATCH);
    // The batch claims 1000 commands but holds one. The reply's count is 1, the number actually
    // answered.
    cut.S32(1000).S32(DEBUG_CMD_SET_DS_VALUE).U32(7).U32(0).U32(0).U32(0).U32(0).F64(1.0);
    Reader q = Payload(s.Ask(cut), DEBUG_CMD_BATCH);
    EXPECT_EQ(q.U32(), 1u);
    EXPECT_EQ(q.U32(), uint32_t(DEBUG_CMD_SET_DS_VALUE));
    EXPECT_EQ(q.U32(), 0u);
    EXPECT_TRUE(q.AtEnd());
}

TEST(DebugLink, ASecondClientIsRefusedWhileOneIsConnected)
{
    Session s;
    ASSERT_TRUE(s.Start());
    NetTest::Peer second = NetTest::Peer::Connect(s.port);
    const std::string bye = "Moldra:BYE";
    // The second connection receives the refusal text and is then closed.
    EXPECT_EQ(second.Read(bye.size(), Session::Pump()), Bytes(bye.begin(), bye.end()));
    EXPECT_TRUE(second.AtEnd(Session::Pump()));
    EXPECT_EQ(s.Ask(Request(DEBUG_CMD_HEARTBEAT)), kHeartbeatReply) << "the first one is still served";
}

TEST(DebugLink, TheAnnouncementPingsUntilADebuggerConnects)
{
    Session s;
    NetTest::UdpPeer listener;
    ASSERT_TRUE(s.h.Start());
    s.started = true;
    // With no announcement address set, no socket is made; the absence of the log line shows it.
    DebuggerCreateIPSocket();
    EXPECT_FALSE(Contains(s.h.Console(), "DebuggerCreateIPSocket")) << "no address, no socket";

    Debug_SetAnnouncement("127.0.0.1", listener.port);
    DebuggerCreateIPSocket();
    EXPECT_TRUE(Contains(s.h.Console(), "DebuggerCreateIPSocket\n"));
    // The debugger is connected by hand further down, so for now the announcement has no client.
    ASSERT_TRUE(s.Start(false));
    s.h.ClearConsole();
    Debug_Tick();
    Bytes datagram;
    ASSERT_TRUE(listener.Receive(&datagram));
    const std::string ping = "Moldra:Ping";
    EXPECT_EQ(datagram, NetTest::Frame(Bytes(ping.begin(), ping.end())));
    EXPECT_TRUE(Contains(s.h.Console(), "PingIP 127.0.0.1 Port:" + std::to_string(listener.port) + "\n"));
    EXPECT_TRUE(Contains(s.h.Console(), "---sent= 23\n"));

    Debug_Tick();
    // A second tick straight away sends nothing, because the pings are spaced in time.
    EXPECT_TRUE(listener.Quiet()) << "half a second has not passed";
    // The clock moves on half a second (500000), which lets the next tick ping again.
    s.h.Advance(500000);
    Debug_Tick();
    EXPECT_TRUE(listener.Receive(&datagram));

    s.client = std::make_unique<NetTest::Peer>(NetTest::Peer::Connect(s.port));
    ASSERT_TRUE(NetTest::ClientHandshake(*s.client, Session::Pump()));
    EXPECT_TRUE(Contains(s.h.Console(), "DebuggerDestroyIPSocket "));
    // A zero-wait drain of any datagrams already queued, so that Quiet below sees only new ones.
    while (listener.Receive(&datagram, nullptr, nullptr, 0)) {
    }
    s.h.Advance(1000000);
    Debug_Tick();
    EXPECT_TRUE(listener.Quiet()) << "no announcement while a debugger is attached";
}

// --- Pausing and the frame ---------------------------------------------------------------------------

TEST(DebugLink, APauseStopsTheStepsWhileTheTickStillServes)
{
    Session s;
    ASSERT_TRUE(s.Start());
    // Two ticks run before the pause. The step counter is then frozen while paused.
    s.h.Tick(2);
    const int32_t steps = g_StepCounter;
    s.Tell(Request(DEBUG_CMD_PAUSE));
    EXPECT_TRUE(g_Paused);
    s.h.Tick(3);
    EXPECT_EQ(g_StepCounter, steps);
    // Served from the frame loop's own Debug_Tick.
    ASSERT_TRUE(s.client->Send(Request(DEBUG_CMD_HEARTBEAT).Frame()));
    // The read callback ticks the harness, so the paused frame loop's Debug_Tick is what answers.
    EXPECT_EQ(s.client->Read(16, [&] { s.h.Tick(); }), kHeartbeatReply);
    EXPECT_EQ(g_StepCounter, steps);

    s.Tell(Request(DEBUG_CMD_RESUME));
    s.h.Tick(3);
    EXPECT_EQ(g_StepCounter, steps + 3);

    s.Tell(Request(DEBUG_CMD_RESTART));
    // A restart request asks for a game restart through the next-room value.
    EXPECT_EQ(New_Room, ROOM_CHANGE_RESTART_GAME);
}

TEST(DebugLink, FrameUpdateReportsTheFrameAndSwitchesProfilingAndPacing)
{
    Session s;
    ASSERT_TRUE(s.Start());
    // After a second of frames the frame rate is known; the figure averages
    // it over the frames since the last frame update.
    s.h.Tick(70);
    // A first frame update starts the averaging window. Its second argument, 0, leaves profiling
    // off.
    s.Ask(Request(DEBUG_CMD_FRAME_UPDATE).U32(0).S32(0));
    s.h.Tick(60);
    Request r(DEBUG_CMD_BATCH);
    // Two frame updates go in one batch, with ids 77 and 78 and a second argument of 3. Each reply
    // echoes its id, and the second reports a rate of 0 because no frame passed between the two.
    r.S32(2).S32(DEBUG_CMD_FRAME_UPDATE).U32(77).S32(3).S32(DEBUG_CMD_FRAME_UPDATE).U32(78).S32(3);
    Reader p = Payload(s.Ask(r), DEBUG_CMD_BATCH);
    ASSERT_EQ(p.U32(), 2u);
    ASSERT_EQ(p.U32(), uint32_t(DEBUG_CMD_FRAME_UPDATE));
    EXPECT_EQ(p.U32(), 0u) << "not paused";
    EXPECT_EQ(p.U32(), 77u);
    const int32_t rate = p.S32();
    // Sixty ticks since the last update give a rate near the room speed.
    EXPECT_GT(rate, 50) << "about the room speed";
    EXPECT_LE(rate, 61);
    ExpectMemoryFigure(p.U32());
    EXPECT_EQ(p.U64(), 0u);
    EXPECT_EQ(p.Str(), "") << "nothing was ever captured";
    EXPECT_EQ(p.S32(), 0) << "no profiled frame yet";
    ASSERT_EQ(p.U32(), uint32_t(DEBUG_CMD_FRAME_UPDATE));
    p.U32();
    EXPECT_EQ(p.U32(), 78u);
    EXPECT_EQ(p.S32(), 0) << "no frame was counted since the first";
    p.U32();
    p.U64();
    EXPECT_EQ(p.Str(), "");
    EXPECT_EQ(p.S32(), 0);
    EXPECT_TRUE(p.AtEnd());
    // Argument 3 turned profiling and capture mode on and frame pacing off.
    EXPECT_TRUE(g_pProfiler->Enabled());
    EXPECT_TRUE(g_pProfiler->CaptureMode());
    EXPECT_FALSE(g_FramePacing);

    const size_t waits = s.h.Waits().size();
    s.h.Tick(3);
    // With pacing off, the three ticks record no frame waits.
    EXPECT_EQ(s.h.Waits().size(), waits) << "no frame waits with pacing off";
    // Argument 0 turns profiling off and pacing back on. The reply counts the three ticks profiled
    // since.
    Reader q = Payload(s.Ask(Request(DEBUG_CMD_FRAME_UPDATE).U32(1).S32(0)), DEBUG_CMD_FRAME_UPDATE);
    for (int i = 0; i < 3; ++i) q.U32();
    q.U32();
    q.U64();
    q.Str();
    EXPECT_EQ(q.S32(), 3) << "three profiled frames";
    EXPECT_FALSE(g_pProfiler->Enabled());
    EXPECT_TRUE(g_FramePacing);
}

TEST(DebugLink, ADisconnectResumesTheGameAndSwitchesProfilingOff)
{
    Session s;
    ASSERT_TRUE(s.Start());
    // Profiling is turned on and the game paused, so that the disconnect has both to undo.
    s.Ask(Request(DEBUG_CMD_FRAME_UPDATE).U32(0).S32(3));
    s.Tell(Request(DEBUG_CMD_PAUSE));
    s.h.ClearConsole();
    s.client->CloseNow();
    // Polls for up to about 200 ms (200 ticks with 1 ms sleeps) until the closed socket is
    // noticed.
    for (int i = 0; i < 200 && Debug_IsConnected(); ++i) {
        Debug_Tick();
        usleep(1000);
    }
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_TRUE(Contains(s.h.Console(), "Debugger disconnected\n"));
    EXPECT_FALSE(g_Paused);
    EXPECT_TRUE(g_FramePacing);
    EXPECT_FALSE(g_pProfiler->Enabled());
}

TEST(DebugLink, AGameHeldForTheDebuggerStartsWhenItIsResumed)
{
    Session s;
    // While held, the game enters no room until a resume arrives, however many ticks pass.
    Debug_SetWaitForDebugger(true);
    ASSERT_TRUE(s.Start());
    EXPECT_TRUE(Contains(s.h.Console(), "...Waiting for debugger to connect...\n"));
    EXPECT_EQ(Run_Room, nullptr);
    EXPECT_TRUE(g_pProfiler->CaptureMode());
    s.h.Tick(3);
    EXPECT_EQ(Run_Room, nullptr);
    s.Tell(Request(DEBUG_CMD_RESUME));
    EXPECT_NE(Run_Room, nullptr) << "the tick that served the resume entered the first room";
    EXPECT_FALSE(Debug_GameHeld());
    s.h.Tick(2);
    // After two ticks, the first room's instance 100001 exists.
    EXPECT_NE(s.h.Find(100001), nullptr);
}

// --- Status and views over the wire -------------------------------------------------------------------

TEST(DebugLink, StatusWhileRunningAndWhilePaused)
{
    Session s;
    ASSERT_TRUE(s.Start());
    // With flags 0 while running, the status is the paused flag, a global count, six pool sizes
    // and an instance count, all of them 0, and nothing else.
    Reader running = Payload(s.Ask(Request(DEBUG_CMD_STATUS).S32(0)), DEBUG_CMD_STATUS);
    EXPECT_EQ(running.U32(), 0u);
    EXPECT_EQ(running.U32(), 0u) << "global count";
    for (int i = 0; i < 6; ++i) EXPECT_EQ(running.U32(), 0u) << "pool size " << i;
    EXPECT_EQ(running.U32(), 0u) << "instance count";
    EXPECT_TRUE(running.AtEnd());

    // Flag 1 adds one id/object-index pair per instance.
    Reader listed = Payload(s.Ask(Request(DEBUG_CMD_STATUS).S32(1)), DEBUG_CMD_STATUS);
    listed.U32();
    listed.U32();
    for (int i = 0; i < 6; ++i) listed.U32();
    ASSERT_EQ(listed.U32(), 1u);
    EXPECT_EQ(listed.U32(), 100001u);
    EXPECT_EQ(listed.U32(), uint32_t(s.object));

    s.Tell(Request(DEBUG_CMD_PAUSE));
    Debug_SetPendingError("boom");
    // Paused with flags 1, 2 and 4, the status adds a memory figure, two 64-bit words (the second
    // all ones when no code runs), render state, texture and surface lists, and the pending error
    // text.
    Reader paused = Payload(s.Ask(Request(DEBUG_CMD_STATUS).S32(1 | 2 | 4)), DEBUG_CMD_STATUS);
    EXPECT_EQ(paused.U32(), 1u);
    ExpectMemoryFigure(paused.U32());
    EXPECT_EQ(paused.U64(), 0u);
    EXPECT_EQ(paused.U64(), ~uint64_t(0)) << "no code is running";
    EXPECT_EQ(paused.U32(), 0u) << "globals not asked for";
    EXPECT_EQ(paused.Str(), "");
    for (int i = 0; i < 6; ++i) paused.U32();
    ASSERT_EQ(paused.U32(), 1u);
    paused.U32();
    paused.U32();
    EXPECT_EQ(paused.U32(), 38u) << "render state";
    // The 38 render-state words are skipped.
    paused.Take(4 * 38);
    const int32_t textures = paused.S32();
    EXPECT_EQ(textures, GR_Texture_TableLength());
    // The surface ids follow only when the texture table is non-empty.
    if (textures > 0) {
        EXPECT_EQ(paused.S32(), g_ApplicationSurfaceId);
        EXPECT_EQ(paused.U32(), uint32_t(GR_Surface_Ids().size()));
        paused.Take(4 * GR_Surface_Ids().size());
    }
    EXPECT_EQ(paused.Str(), "boom");
    EXPECT_TRUE(paused.AtEnd());
    Reader again = Payload(s.Ask(Request(DEBUG_CMD_STATUS).S32(0)), DEBUG_CMD_STATUS);
    // An empty string at the end takes the last five bytes. Skipping all but five leaves just that
    // string to read.
    again.Take(again.Left() - 5);
    EXPECT_EQ(again.Str(), "") << "the pending text went with the first status";
}

TEST(DebugLink, InstancesAndObjectsByIdAndHandle)
{
    Session s;
    ASSERT_TRUE(s.Start());
    // Three ids are asked for: 100001, 5 and 0xFFFFFFFF. Each answer is the id followed by a found
    // count of 0 or 1.
    Reader p = Payload(s.Ask(Request(DEBUG_CMD_INSTANCE_BUILTINS).U32(3).U32(100001).U32(5).U32(0xFFFFFFFF)),
                       DEBUG_CMD_INSTANCE_BUILTINS);
    ASSERT_EQ(p.U32(), 3u);
    EXPECT_EQ(p.U32(), 100001u);
    ASSERT_EQ(p.U32(), 1u);
    EXPECT_EQ(p.U32(), 100001u);
    EXPECT_EQ(p.U32(), uint32_t(s.object));
    EXPECT_EQ(p.F32(), 16.0f);
    EXPECT_EQ(p.F32(), 32.0f);
    // 300 bytes are skipped, that is 75 four-byte fields, which are fields 5 to 79.
    p.Take(300);  // fields 5 to 79
    for (uint32_t n = p.U32(); n > 0; --n) {  // instance variables
        p.S32();
        p.Val();
    }
    EXPECT_EQ(p.U32(), 5u);
    EXPECT_EQ(p.U32(), 0u) << "no instance 5";
    EXPECT_EQ(p.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(p.U32(), 0u) << "a negative id is never an instance";
    EXPECT_TRUE(p.AtEnd());

    // Handles the connection never gave out name nothing.
    Reader o = Payload(s.Ask(Request(DEBUG_CMD_OBJECT_PROPERTIES).U32(2).U64(0).U64(0x123456)),
                       DEBUG_CMD_OBJECT_PROPERTIES);
    ASSERT_EQ(o.U32(), 2u);
    EXPECT_EQ(o.U64(), 0u);
    EXPECT_EQ(o.U32(), 0u);
    EXPECT_EQ(o.U64(), 0x123456u);
    EXPECT_EQ(o.U32(), 0u);
    EXPECT_TRUE(o.AtEnd());
}

TEST(DebugLink, ArraysShowTenRowsFromTheFirstAskedForAndNothingForUnknownHandles)
{
    Session s;
    ASSERT_TRUE(s.Start());
    const int list = DsList_Create();
    for (int rows : {10, 11, 20}) {
        RValue a = ArrayOfRows(rows);
        DsList_Get(list)->Add(&a);
        // The list keeps the array after it is added, and the local reference is released.
        RValue_Release(&a);
    }
    Reader view = Payload(s.Ask(Request(DEBUG_CMD_DATA_STRUCTURES).U32(1).U32(0).U32(list).S32(-1)),
                          DEBUG_CMD_DATA_STRUCTURES);
    ASSERT_EQ(view.U32(), 1u);
    std::vector<Reader::Value> items = ListItems(view);
    ASSERT_EQ(items.size(), 3u);
    for (const Reader::Value& v : items) EXPECT_EQ(v.kind, uint32_t(VALUE_ARRAY));
    // An array item's integer field is the handle that ARRAYS requests use.
    const uint64_t ten = uint64_t(items[0].integer), eleven = uint64_t(items[1].integer),
                   twenty = uint64_t(items[2].integer);
    EXPECT_NE(ten, eleven);

    struct Case {
        uint64_t handle;
        int32_t first;
        uint32_t rows, shownFrom, shown;
    };
    // A first row of -1 means row 0. Ten rows are shown whole, eleven rows from -1 show none, and
    // twenty from 8 show rows 8 to 17. From 15 only rows 15 to 19 exist. From 25, the value 25 is
    // echoed with nothing shown, and an unknown handle reports 0 rows.
    for (const Case& c : {Case{ten, -1, 10, 0, 10}, Case{eleven, -1, 11, 0, 0}, Case{twenty, 8, 20, 8, 10},
                          Case{twenty, 15, 20, 15, 5}, Case{twenty, 25, 20, 25, 0}, Case{0xBAD0, -1, 0, 0, 0}}) {
        Reader p = Payload(s.Ask(Request(DEBUG_CMD_ARRAYS).U32(1).U64(c.handle).S32(c.first)), DEBUG_CMD_ARRAYS);
        ASSERT_EQ(p.U32(), 1u);
        EXPECT_EQ(p.U64(), c.handle);
        EXPECT_EQ(p.U32(), c.rows) << c.first;
        EXPECT_EQ(p.U32(), c.shownFrom);
        ASSERT_EQ(p.U32(), c.shown);
        for (uint32_t r = 0; r < c.shown; ++r) {
            // Each row is sent as a count of 1 followed by its one value.
            ASSERT_EQ(p.U32(), 1u);
            EXPECT_EQ(p.Val().real, double(c.shownFrom + r));
        }
        EXPECT_TRUE(p.AtEnd());
    }

    // Once nothing holds the array its handle reads as missing.
    DsList_Get(list)->Clear();
    Reader gone = Payload(s.Ask(Request(DEBUG_CMD_ARRAYS).U32(1).U64(ten).S32(-1)), DEBUG_CMD_ARRAYS);
    gone.U32();
    gone.U64();
    EXPECT_EQ(gone.U32(), 0u);
    DsList_Destroy(list);
}

TEST(DebugLink, BuffersAreShownInBlocksOfAKilobyte)
{
    Session s;
    ASSERT_TRUE(s.Start());
    // Byte i holds i*13 truncated to a byte, and the position is set to 7 so that the reply
    // reports it.
    const int id = Buffer_Create(2500, eBuffer_Grow, 4);
    for (int i = 0; i < 2500; ++i) Buffer_Get(id)->m_pData[i] = uint8_t(i * 13);
    Buffer_Get(id)->Seek(0, 7);
    const int empty = Buffer_Create(0, eBuffer_Fixed, 1);
    const int next = Buffer_Create(1, eBuffer_Fixed, 1);
    // Creating and then deleting a buffer leaves an id that names no buffer.
    Buffer_Delete(next);  // the id a table buffer of the request would take

    struct Case {
        int32_t id, block;
        uint32_t offset, length;
    };
    // Blocks are 1024 bytes. Block 3 would start at 3072, past the 2500-byte size, so it is moved
    // back to the last block: offset 2048, length 2500-2048 = 452. Block 100 gives the same. Block
    // -1 and the empty buffer show nothing.
    for (const Case& c : {Case{id, 3, 2048, 452}, Case{id, 0, 0, 1024}, Case{id, 100, 2048, 452},
                          Case{id, -1, 0, 0}, Case{empty, 0, 0, 0}}) {
        Reader p = Payload(s.Ask(Request(DEBUG_CMD_BUFFERS).S32(1).S32(c.id).S32(c.block)), DEBUG_CMD_BUFFERS);
        ASSERT_EQ(p.U32(), 1u);
        EXPECT_EQ(p.U32(), uint32_t(c.id));
        const uint32_t size = p.U32();
        EXPECT_EQ(size, c.id == id ? 2500u : 0u);
        EXPECT_EQ(p.U32(), uint32_t(c.id == id ? eBuffer_Grow : eBuffer_Fixed));
        EXPECT_EQ(p.U32(), c.id == id ? 4u : 1u);
        EXPECT_EQ(p.U32(), c.id == id ? 7u : 0u);
        EXPECT_EQ(p.U32(), c.offset) << "block " << c.block;
        ASSERT_EQ(p.U32(), c.length) << "block " << c.block;
        Bytes bytes = p.Take(c.length);
        for (uint32_t i = 0; i < c.length; ++i) ASSERT_EQ(bytes[i], uint8_t((c.offset + i) * 13));
        EXPECT_TRUE(p.AtEnd());
    }
    // A missing id is answered with the id and 0xFFFFFFFF and nothing more.
    for (int32_t missing : {next, 999, -1}) {
        Reader p = Payload(s.Ask(Request(DEBUG_CMD_BUFFERS).S32(1).S32(missing).S32(0)), DEBUG_CMD_BUFFERS);
        p.U32();
        EXPECT_EQ(p.U32(), uint32_t(missing));
        EXPECT_EQ(p.U32(), 0xFFFFFFFFu);
        EXPECT_TRUE(p.AtEnd());
    }
}

TEST(DebugLink, DataStructureEditsReplaceOneItemAndAnswerWhetherTheyDid)
{
    Session s;
    ASSERT_TRUE(s.Start());
    const int list = DsList_Create();
    DsList_AddReal(list, 1);
    DsList_AddReal(list, 2);
    const int queue = DsQueue_Create();
    RValue one = RValue_MakeReal(1);
    DsQueue_Get(queue)->Enqueue(&one);

    // The request carries kind, id, index and a 0, then a type word (1 for text, 0 for real) and
    // the value. The reply is one word, 1 when an item was replaced.
    auto edit = [&](uint32_t kind, int32_t id, int32_t index, const std::string* text, double real) {
        Request r(DEBUG_CMD_SET_DS_VALUE);
        r.U32(kind).S32(id).S32(index).S32(0);
        if (text)
            r.U32(1).Text(*text);
        else
            r.U32(0).F64(real);
        Reader p = Payload(s.Ask(r), DEBUG_CMD_SET_DS_VALUE);
        const uint32_t done = p.U32();
        EXPECT_TRUE(p.AtEnd());
        return done;
    };
    const std::string hi = "hi";
    EXPECT_EQ(edit(0, list, 1, &hi, 0), 1u);
    RValue* item = DsList_Get(list)->GetItem(1);
    ASSERT_EQ(item->kind, uint32_t(VALUE_STRING));
    EXPECT_STREQ(item->pRefString->m_pString, "hi");
    EXPECT_EQ(edit(0, list, 0, nullptr, 9.5), 1u);
    EXPECT_EQ(DsList_Get(list)->GetItem(0)->val, 9.5);
    // The list has two items, so index 2 is past the end.
    EXPECT_EQ(edit(0, list, 2, nullptr, 1), 0u) << "past the end";
    // The queue holds one item, so only index 0 can be edited.
    EXPECT_EQ(edit(3, queue, 1, nullptr, 1), 0u) << "a queue edit at its size";
    EXPECT_EQ(edit(3, queue, 0, nullptr, 4), 1u);
    EXPECT_EQ(DsQueue_Get(queue)->Head()->val, 4.0);
    EXPECT_EQ(edit(7, list, 0, nullptr, 1), 0u) << "no kind 7";
    EXPECT_EQ(edit(0, list + 50, 0, nullptr, 1), 0u) << "no such list";
    DsList_Destroy(list);
}

// --- Watches ----------------------------------------------------------------------------------------

TEST(DebugLink, WatchesEvaluateQuietlyWithTheirFixUps)
{
    Session s;
    ASSERT_TRUE(s.Start());
    VMAsm_ClearStrings();  // string operands count from 0
    const int score = Code_Variable_Find("dbg_score");
    RValue value = RValue_MakeReal(42);
    Variable_Global_SetValue(score, ARRAY_INDEX_NONE, &value);

    WatchRecord divide;
    divide.id = 11;
    // A string divided by a number cannot be evaluated, and the result is the text "Unable to
    // evaluate".
    divide.code = Assemble("push.ds \"text\"\npush.d 2\ndiv.s.d\n");
    divide.strings = {"text"};

    WatchRecord global;
    global.id = 12;
    // The fix-up at offset 0 puts the named variable's index in the instruction word.
    global.code = Assemble("pushglb #100000\n");  // the variable comes from the fix-up
    global.variables = {{"dbg_score", {0}}};

    WatchRecord call;
    call.id = 13;
    call.code = Assemble("push.d -3\nconv.d.v\ncall #0 1\n");  // the function comes from the fix-up
    // push.d takes 12 bytes (its word plus an 8-byte double) and conv.d.v takes 4, so the call
    // starts at offset 16.
    call.functions = {{"abs", {16}}};

    WatchRecord text;
    text.id = 14;
    text.code = Assemble("push.s \"game\"\nconv.s.v\n");  // becomes a push of the watch's own string
    text.strings = {"from the watch"};
    // Offset 4 is push.s's operand, which now refers to string 0 of this watch.
    text.stringOperands = {4};

    WatchRecord outside;
    outside.id = 15;
    outside.code = Assemble("push.d 1\n");
    // Offset 400 lies outside the 12-byte code, so the whole watch fails to evaluate.
    outside.variables = {{"dbg_score", {400}}};

    auto results = Evaluate(s, {divide, global, call, text, outside});
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0].first, 11u);
    EXPECT_EQ(results[0].second.kind, uint32_t(VALUE_STRING));
    EXPECT_EQ(results[0].second.text, "Unable to evaluate");
    EXPECT_EQ(results[1].first, 12u);
    EXPECT_EQ(results[1].second.real, 42.0) << "the variable the name gives, not its neighbour";
    EXPECT_EQ(results[2].second.real, 3.0);
    EXPECT_EQ(results[3].second.text, "from the watch");
    EXPECT_EQ(results[4].first, 15u);
    EXPECT_EQ(results[4].second.text, "Unable to evaluate") << "a fix-up outside the code";
    // Evaluation reports no error, the game keeps running, and the silent-error flag is off again
    // afterwards.
    EXPECT_FALSE(Contains(s.h.Console(), "ERROR")) << "no error is reported";
    EXPECT_TRUE(s.h.Running());
    EXPECT_FALSE(g_ErrorSilent);
}

// --- Breakpoints and stepping --------------------------------------------------------------------------

TEST(DebugLink, BreakpointsNameInstructionWordsOfLiveCodeOnly)
{
    Session s;
    ASSERT_TRUE(s.Start());
    auto entry = BytecodeEntry::Assemble(200, "bp_code", "push.i 2\npush.i 3\nadd.i.i\nconv.i.v\n");
    const uint64_t base = Debug_CodeEntryHandle(entry->code);
    ASSERT_NE(base, 0u);
    // Of the five breakpoints, only base+16 (the add) is valid. +2 is not word-aligned, +4 is an
    // operand, +4096 is past the end, and 0x77 is no code's handle.
    s.Tell(Request(DEBUG_CMD_BREAKPOINTS)
               .U32(5)
               .U64(base + 2)
               .U32(1)  // not a word
               .U64(base + 4)
               .U32(1)  // the operand of the first push
               .U64(base + 4096)
               .U32(1)  // past the code
               .U64(0x77)
               .U32(1)  // no code's handle
               .U64(base + 16)
               .U32(1));  // the add
    int used = 0;
    for (const VMBreakpoint& b : g_VMBreakpoints) used += b.address != VM_NO_BREAKPOINT;
    EXPECT_EQ(used, 1);
    EXPECT_EQ(g_VMBreakpoints[0].address, entry->At(16));
    // Arming replaces the instruction word with the break word.
    EXPECT_EQ(VM_ReadWord(entry->At(16)), VM_BREAKPOINT_WORD) << "armed after the poll";

    // A flag of 0 removes the breakpoint and puts the instruction word back.
    s.Tell(Request(DEBUG_CMD_BREAKPOINTS).U32(1).U64(base + 16).U32(0));
    EXPECT_EQ(g_VMBreakpoints[0].address, VM_NO_BREAKPOINT);
    EXPECT_NE(VM_ReadWord(entry->At(16)), VM_BREAKPOINT_WORD);
}

TEST(DebugLink, ADisconnectAtABreakpointResumesTheGameAndClearsEveryBreakpoint)
{
    Session s;
    ASSERT_TRUE(s.Start());
    auto entry = BytecodeEntry::Assemble(201, "bp_run", "push.i 2\npush.i 3\nadd.i.i\nconv.i.v\n");
    // The original word is kept so its restoration can be checked after the break.
    const uint32_t original = VM_ReadWord(entry->At(16));
    s.Tell(Request(DEBUG_CMD_BREAKPOINTS).U32(1).U64(Debug_CodeEntryHandle(entry->code) + 16).U32(1));
    ASSERT_EQ(VM_ReadWord(entry->At(16)), VM_BREAKPOINT_WORD);

    // The debugger looks while the code stands at the break, then goes away.
    Bytes statusSeen;
    // This thread plays the debugger while VM_Execute sits paused at the break: it asks for
    // status, reads the whole reply and disconnects. The disconnect is what lets VM_Execute
    // continue.
    std::thread debugger([&] {
        NetTest::Peer& c = *s.client;
        c.Send(Request(DEBUG_CMD_STATUS).S32(0).Frame());
        statusSeen = ReadWholeReply(c);
        c.CloseNow();
    });
    RValue result = RValue_MakeUndefined();
    ASSERT_TRUE(VM_Execute(entry->code, nullptr, nullptr, &result, nullptr, 0, nullptr, false, nullptr));
    debugger.join();
    // 2 + 3 = 5 shows that the add ran once the paused loop ended.
    EXPECT_EQ(result.val, 5.0) << "the real instruction ran after the loop";
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_FALSE(g_Paused);
    for (const VMBreakpoint& b : g_VMBreakpoints) EXPECT_EQ(b.address, VM_NO_BREAKPOINT);
    EXPECT_EQ(VM_ReadWord(entry->At(16)), original);

    Reader p = Payload(statusSeen, DEBUG_CMD_STATUS);
    EXPECT_EQ(p.U32(), 1u) << "paused at the break";
    p.U32();
    p.U64();
    EXPECT_EQ(p.U64(), Debug_CodeEntryHandle(entry->code)) << "the running code";
    // 16 is the add's byte offset, which is where the break was.
    EXPECT_EQ(p.U32(), 16u) << "its program counter";
}

TEST(DebugLink, AStepIntoWithNoCodeRunningBreaksAtTheFirstInstructionOfCodeWithText)
{
    Session s;
    ASSERT_TRUE(s.Start());
    auto plain = BytecodeEntry::Assemble(202, "no_text", "push.i 1\nconv.i.v\n");
    auto withText = BytecodeEntry::Assemble(203, "with_text", "push.i 4\nconv.i.v\n", "x = 4;");
    // With no code running, the step is recorded and waits for the next code to run.
    s.Tell(Request(DEBUG_CMD_STEP).U32(0));
    EXPECT_EQ(g_VMStep.mode, 0);

    RValue result = RValue_MakeUndefined();
    VM_Execute(plain->code, nullptr, nullptr, &result, nullptr, 0, nullptr, false, nullptr);
    EXPECT_EQ(g_VMStep.mode, 0) << "code without source text never breaks";

    Bytes statusSeen;
    std::thread debugger([&] {
        NetTest::Peer& c = *s.client;
        c.Send(Request(DEBUG_CMD_STATUS).S32(0).Frame());
        statusSeen = ReadWholeReply(c);
        c.Send(Request(DEBUG_CMD_RESUME).Frame());
    });
    // This code has source text, so it breaks at offset 0. The thread reads the status there and
    // then resumes.
    VM_Execute(withText->code, nullptr, nullptr, &result, nullptr, 0, nullptr, false, nullptr);
    debugger.join();
    EXPECT_EQ(result.val, 4.0);
    EXPECT_EQ(g_VMStep.mode, -1);
    EXPECT_FALSE(g_Paused);
    Reader p = Payload(statusSeen, DEBUG_CMD_STATUS);
    EXPECT_EQ(p.U32(), 1u);
    p.U32();
    p.U64();
    EXPECT_EQ(p.U64(), Debug_CodeEntryHandle(withText->code));
    EXPECT_EQ(p.U32(), 0u) << "before its first instruction";
}

TEST(DebugLink, ThePollThreadServesWithTheRealWordsInTheCode)
{
    Session s;
    ASSERT_TRUE(s.Start());
    auto entry = BytecodeEntry::Assemble(204, "bp_thread", "push.i 2\npush.i 3\nadd.i.i\nconv.i.v\n");
    const uint32_t original = VM_ReadWord(entry->At(16));
    const uint64_t base = Debug_CodeEntryHandle(entry->code);
    s.Tell(Request(DEBUG_CMD_BREAKPOINTS).U32(1).U64(base + 16).U32(1));
    ASSERT_EQ(VM_ReadWord(entry->At(16)), VM_BREAKPOINT_WORD);

    // A modal box blocks the main thread: the poll thread serves meanwhile.
    Debug_StartPollThread();
    EXPECT_TRUE(g_pProfiler->Paused());
    Bytes frames = Request(DEBUG_CMD_BREAKPOINTS).U32(1).U64(base + 16).U32(0).Frame();
    Bytes beat = Request(DEBUG_CMD_HEARTBEAT).Frame();
    frames.insert(frames.end(), beat.begin(), beat.end());
    ASSERT_TRUE(s.client->Send(frames));
    EXPECT_EQ(s.client->Read(16), kHeartbeatReply);
    Debug_StopPollThread();
    EXPECT_FALSE(g_pProfiler->Paused());

    EXPECT_EQ(g_VMBreakpoints[0].address, VM_NO_BREAKPOINT);
    EXPECT_EQ(VM_ReadWord(entry->At(16)), original) << "no break word is left behind without its entry";
}

// --- Console capture --------------------------------------------------------------------------------------

TEST(DebugCapture, KeepsWhatFitsAndDropsWholeTextsThatDoNot)
{
    Debug_ResetState();
    auto reply = ReplyBuffer();
    Debug_WriteCapturedOutput(reply.get());
    // A capture that was never used writes an empty string.
    EXPECT_EQ(Reader::Of(*reply).Str(), "") << "never used: an empty string";

    const std::string big(32760, 'a');
    Debug_CaptureOutput(big.c_str());
    // The longest text kept is 32766 characters; one more character takes the total to 32767, and
    // that text is dropped whole.
    Debug_CaptureOutput("bcdefg");  // 32,766 in all
    Debug_CaptureOutput("h");       // one more: dropped
    reply->Seek(0, 0);
    Debug_WriteCapturedOutput(reply.get());
    Reader r = Reader::Of(*reply);
    const std::string kept = r.Str();
    EXPECT_EQ(kept.size(), 32766u);
    EXPECT_EQ(kept.substr(32760), "bcdefg");

    reply->Seek(0, 0);
    // 32767 characters is already too long on its own, so this text is dropped and "after" is
    // kept.
    Debug_CaptureOutput(std::string(32767, 'z').c_str());  // alone too long
    Debug_CaptureOutput("after");
    Debug_WriteCapturedOutput(reply.get());
    EXPECT_EQ(Reader::Of(*reply).Str(), "after") << "the capture was emptied by the write";

    // The console captures only while the option is on.  It reaches the
    // link through the hooks that the runner's start-up installs.
    Debug_InstallHooks();
    TConsole console;
    reply->Seek(0, 0);
    // Output written before the option is switched on is not captured.
    console.Output("not kept %d\n", 1);
    Debug_SetCaptureOutput(true);
    console.Output("kept %d\n", 2);
    Debug_WriteCapturedOutput(reply.get());
    EXPECT_EQ(Reader::Of(*reply).Str(), "kept 2\n");
    Debug_ResetState();
}
