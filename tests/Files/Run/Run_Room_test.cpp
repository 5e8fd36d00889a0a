// Entering and leaving rooms, persistent instances and rooms, and starting,
// ending and restarting the game, driven through the whole runner with the
// step game.

#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Extension/Extension_Classes.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Javascript/JS_Math.h"
#include "Files/Object/Object_Event.h"
#include "Files/Run/Run_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/MemoryManager.h"
#include "run_test_support.h"

namespace {

using namespace RunTestSupport;
using Events = std::vector<std::string>;

// Checks the start-up order in the first room. Each placed instance runs its Create event and then
// its own creation code, one instance at a time. Then come the game-start handlers, then the
// room's creation code, then the room-start handlers of every instance, including the one made
// during Create.
TEST(RunRoom, AFreshRoomRunsItsEventsInOrder)
{
    RunHarness h;
    // Starts at -1 and is set once obj_b is added. The Create lambda captures it by reference, so
    // when Start runs the handler it reads obj_b's real index.
    int32_t objB = -1;
    int32_t create = h.Code("create", [&](CInstance* self, CInstance*) {
        // The first placed instance makes one of obj_b: its Create event runs
        // at once, before the second placed instance's.
        if (self->i_id == 100001) RunHarness::Create(objB, 5, 5);
    });
    int32_t createB = h.Code("b create");
    int32_t gameStart = h.Code("game start");
    int32_t roomStart = h.Code("room start");
    int32_t cc1 = h.Code("code 1");
    int32_t cc2 = h.Code("code 2");
    int32_t roomCode = h.Code("room code");
    int32_t objA = h.AddObject(gdw::Object("obj_a")
                                   .On(gdw::kEvCreate, 0, create)
                                   .On(gdw::kEvOther, 2, gameStart)
                                   .On(gdw::kEvOther, 4, roomStart));
    objB = h.AddObject(gdw::Object("obj_b").On(gdw::kEvCreate, 0, createB).On(gdw::kEvOther, 4, roomStart));
    gdw::Room room = MakeRoom("rm_first", {Placed(objA, 100001, 0, 0, cc1), Placed(objA, 100002, 0, 0, cc2)});
    room.creationCode = roomCode;
    h.AddRoom(room);
    // With the highest placed id at 100002, the obj_b instance made during the first Create takes
    // the next id, 100003, which the expected trace names.
    h.game.header.lastInstanceId = 100002;

    ASSERT_TRUE(h.Start());
    // obj_b has no game-start handler, so 100003 appears only with its Create and room-start
    // handlers. The room code is traced at id 0, not at a placed instance.
    EXPECT_EQ(Trace(h), (Events{"create@100001", "b create@100003", "code 1@100001", "create@100002",
                                "code 2@100002", "game start@100001", "game start@100002", "room code@0",
                                "room start@100001", "room start@100002", "room start@100003"}));
    EXPECT_EQ(Current_Room, 0);
    EXPECT_TRUE(h.Find(100001)->i_created);
}

TEST(RunRoom, TheRoomCreationCodeRunsOnTheGlobalObjectInObjectMode)
{
    // Table: object mode off gives a temporary instance (id 0, gone after
    // the code), on gives the global-variables object as self and other.
    for (bool objectMode : {false, true}) {
        SCOPED_TRACE(objectMode ? "object mode" : "plain");
        RunHarness h;
        CInstance* seenSelf = nullptr;
        CInstance* seenOther = nullptr;
        int32_t roomCode = h.Code("room code", [&](CInstance* self, CInstance* other) {
            seenSelf = self;
            seenOther = other;
        });
        int32_t obj = h.AddObject(gdw::Object("obj_a"));
        gdw::Room room = MakeRoom("rm", {Placed(obj, 100001)});
        room.creationCode = roomCode;
        h.AddRoom(room);
        // Setting this header option bit is the only thing that differs between the two passes.
        if (objectMode) h.game.header.optionFlags |= 0x8000u;
        ASSERT_TRUE(h.Start());
        ASSERT_NE(seenSelf, nullptr);
        // In both modes the creation code sees the same instance as self and other.
        EXPECT_EQ(seenOther, seenSelf);
        if (objectMode) {
            EXPECT_EQ(seenSelf, g_pGlobal);
        } else {
            EXPECT_NE(seenSelf, g_pGlobal);
            EXPECT_EQ(h.Find(0), nullptr) << "the temporary instance is not kept";
        }
    }
    // Clears the global after both passes so tests that run later in the process do not start with
    // it set.
    g_ObjectMode = false;
}

TEST(RunRoom, ADestroyedPlacedInstanceGetsNoCreateEventAndGoesBeforeTheFirstStep)
{
    RunHarness h;
    // The first Create destroys the second placed instance before that instance's own Create can
    // run.
    int32_t create = h.Code("create", [&](CInstance* self, CInstance*) {
        if (self->i_id == 100001) RunHarness::Destroy(h.Find(100002));
    });
    int32_t destroy = h.Code("destroy");
    int32_t obj = h.AddObject(gdw::Object("obj_a").On(gdw::kEvCreate, 0, create).On(gdw::kEvDestroy, 0, destroy));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001), Placed(obj, 100002)}));
    ASSERT_TRUE(h.Start());
    // 100002 shows up only in its Destroy event; its Create never runs.
    EXPECT_EQ(Trace(h), (Events{"create@100001", "destroy@100002"}));
    EXPECT_EQ(h.Find(100002), nullptr) << "deleted at room start";
    EXPECT_EQ(ActiveIds(h), (std::vector<int32_t>{100001}));
}

// Two rooms; obj_p is persistent.  The step handler of the controller asks
// for the other room.
struct TwoRooms {
    RunHarness h;
    int32_t objC = -1, objP = -1;
    int32_t room1 = -1, room2 = -1;
    int goTo = -1;  // set by the test: the controller's next Step asks for it

    explicit TwoRooms(bool secondPersistent = false, bool secondPlacesPersistent = false)
    {
        // Each Step of the controller passes goTo on once and clears it, so a room is requested on
        // exactly one step after the test sets it.
        int32_t step = h.Code("step", [this](CInstance*, CInstance*) {
            if (goTo >= 0) New_Room = goTo;
            goTo = -1;
        });
        int32_t createC = h.Code("c create");
        int32_t createP = h.Code("p create");
        int32_t roomEnd = h.Code("room end");
        int32_t roomStart = h.Code("room start");
        int32_t gameEnd = h.Code("game end");
        objC = h.AddObject(gdw::Object("obj_ctrl")
                               .On(gdw::kEvCreate, 0, createC)
                               .On(gdw::kEvStep, 0, step)
                               .On(gdw::kEvOther, 4, roomStart)
                               .On(gdw::kEvOther, 5, roomEnd)
                               .On(gdw::kEvOther, 3, gameEnd));
        gdw::Object p("obj_p");
        p.persistent = true;
        p.On(gdw::kEvCreate, 0, createP).On(gdw::kEvOther, 4, roomStart);
        objP = h.AddObject(p);
        // The persistent instance 100002 is placed at 7,8 in room one only, unless the second room
        // is asked to place it too.
        room1 = h.AddRoom(MakeRoom("rm_one", {Placed(objC, 100001), Placed(objP, 100002, 7, 8)}));
        gdw::Room second = MakeRoom("rm_two", {Placed(objC, 100003)});
        // Gives room two a placed instance with the same id as the persistent one but at a
        // different spot, so a test can tell which state survives.
        if (secondPlacesPersistent) second.instances.push_back(Placed(objP, 100002, 50, 60));
        second.persistent = secondPersistent;
        room2 = h.AddRoom(second);
        h.game.header.lastInstanceId = 100003;
    }
};

TEST(RunRoom, APersistentInstanceMovesToTheNextRoomWithoutCreateEvents)
{
    TwoRooms t;
    ASSERT_TRUE(t.h.Start());
    CInstance* p = t.h.Find(100002);
    ASSERT_NE(p, nullptr);
    // A value the placed x of 7 cannot produce, so finding it in room two proves the instance
    // itself was carried.
    p->i_x = 123;
    t.h.ClearEvents();
    t.goTo = t.room2;
    t.h.Tick();
    EXPECT_EQ(Current_Room, t.room2);
    // The carried instance joins the room after its placed instances.
    EXPECT_EQ(Trace(t.h), (Events{"step@100001", "room end@100001", "c create@100003", "room start@100003",
                                  "room start@100002"}));
    CInstance* carried = t.h.Find(100002);
    ASSERT_NE(carried, nullptr);
    EXPECT_FLOAT_EQ(carried->i_x, 123);
    EXPECT_EQ(t.h.Find(100001), nullptr) << "the old room's instances are gone";
    // The carry list is empty once the move is done.
    EXPECT_EQ(PersistentCarry_Count(), 0);
    EXPECT_EQ(RoomArray_Get(t.room1), nullptr) << "a room that is not persistent is destroyed";
}

TEST(RunRoom, APersistentInstanceTakesThePlaceOfTheNextRoomsInstanceWithItsId)
{
    TwoRooms t(false, true);
    ASSERT_TRUE(t.h.Start());
    // Room two places 100002 at 50,60; after the move x must still be 99, the carried value.
    t.h.Find(100002)->i_x = 99;
    t.h.ClearEvents();
    t.goTo = t.room2;
    t.h.Tick();
    // The room's own instance 100002 got the carried state: no Create event,
    // one instance of that id.
    EXPECT_EQ(Trace(t.h), (Events{"step@100001", "room end@100001", "c create@100003", "room start@100003",
                                  "room start@100002"}));
    // Only one obj_p instance exists, so the placed duplicate did not make a second.
    EXPECT_EQ(t.h.InstancesOf(t.objP).size(), 1u);
    EXPECT_FLOAT_EQ(t.h.Find(100002)->i_x, 99);
}

TEST(RunRoom, APersistentRoomKeepsItsInstancesAndRunsNoCreationAgain)
{
    TwoRooms t;
    ASSERT_TRUE(t.h.Start());
    // Make room one persistent after the fact (the runtime copy's flag).
    Run_Room->m_persistent = true;
    CInstance* c = t.h.Find(100001);
    c->i_x = 321;
    t.goTo = t.room2;
    t.h.Tick();
    ASSERT_EQ(Current_Room, t.room2);
    ASSERT_NE(RoomArray_Get(t.room1), nullptr) << "kept";
    EXPECT_EQ(t.h.Find(100001), nullptr) << "out of the id map while away";
    // Only 100003 counts for obj_ctrl while away, so the kept 100001 is out of its object's list
    // too.
    EXPECT_TRUE(t.h.InstancesOf(t.objC).size() == 1u);

    t.h.ClearEvents();
    t.goTo = t.room1;
    t.h.Tick();
    ASSERT_EQ(Current_Room, t.room1);
    // On return, 100003 in room two still gets its Step and room end; 100001 and the carried
    // 100002 get only room start.
    EXPECT_EQ(Trace(t.h), (Events{"step@100003", "room end@100003", "room start@100001", "room start@100002"}))
        << "no Create event, no creation code; Room Start again";
    ASSERT_EQ(t.h.Find(100001), c) << "the same instance, back in the id map";
    EXPECT_FLOAT_EQ(c->i_x, 321);
    EXPECT_EQ(t.h.InstancesOf(t.objC).size(), 1u) << "back in its object's list once";
}

TEST(RunRoom, ARoomGotoInTheFirstRoomsRoomStartSwitchesBeforeTheFirstStep)
{
    RunHarness h;
    // Rooms take indices in the order they are added: rm_a is 0, rm_b 1, rm_c 2.
    int32_t room2 = 1, room3 = 2;
    int32_t roomStart = h.Code("room start", [&](CInstance*, CInstance*) {
        // Entering rm_a asks for rm_b, and entering rm_b asks for rm_c; only the first request is
        // acted on during start.
        if (Current_Room == 0) New_Room = room2;
        else if (Current_Room == room2) New_Room = room3;
    });
    int32_t step = h.Code("step");
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvOther, 4, roomStart).On(gdw::kEvStep, 0, step));
    h.AddRoom(MakeRoom("rm_a", {Placed(obj, 100001)}));
    h.AddRoom(MakeRoom("rm_b", {Placed(obj, 100002)}));
    h.AddRoom(MakeRoom("rm_c", {Placed(obj, 100003)}));
    h.game.header.lastInstanceId = 100003;
    ASSERT_TRUE(h.Start());
    // One switch at game start; the second request waits for the next tick.
    EXPECT_EQ(Current_Room, room2);
    EXPECT_EQ(New_Room, room3);
    h.ClearEvents();
    // The next tick finds rm_c still pending and switches without running the Step handler. The
    // only trace is rm_c's room start, since obj has no room-end handler.
    h.Tick();
    EXPECT_EQ(Current_Room, room3);
    EXPECT_EQ(Trace(h), (Events{"room start@100003"})) << "the pending change ended that step at once";
}

// Every room change goes into the memory log by the room's name, restarts
// of the same room too; the first room of the game is entered, not changed
// to.  (Corvane opens the log when CORVANE_MEMORY_LOG names a file, so that
// a run can be followed from outside.)
TEST(RunRoom, TheMemoryLogNamesEveryRoomTheGameChangesTo)
{
    RunHarness h;
    int32_t room2 = 1, room3 = 2;
    int steps = 0;
    // Counts every Step across rooms. With one instance per room there is one Step per tick, so
    // the requests fall on ticks 2, 4, 6 and 8. They go to rm_b, rm_b again, rm_c and back to
    // rm_a: four logged changes in nine ticks.
    int32_t step = h.Code("step", [&](CInstance*, CInstance*) {
        ++steps;
        if (Current_Room == 0 && steps == 2) New_Room = room2;
        else if (Current_Room == room2 && steps == 4) New_Room = room2;  // room_restart
        else if (Current_Room == room2 && steps == 6) New_Room = room3;
        else if (Current_Room == room3 && steps == 8) New_Room = 0;
    });
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, step));
    h.AddRoom(MakeRoom("rm_a", {Placed(obj, 100001)}));
    h.AddRoom(MakeRoom("rm_b", {Placed(obj, 100002)}));
    h.AddRoom(MakeRoom("rm_c", {Placed(obj, 100003)}));
    h.game.header.lastInstanceId = 100003;
    RunnerTest::TempArea area;
    const std::string log = area.root + "/memory.log";
    ASSERT_TRUE(MemoryManager::OpenLog(log.c_str()));
    // The result is asserted only after CloseLog, so a failed start still closes the log before
    // the test stops.
    const bool started = h.Start();
    h.Tick(9);
    MemoryManager::CloseLog();
    ASSERT_TRUE(started);
    std::vector<std::string> texts;
    const std::vector<uint8_t> bytes = area.Read(log);
    // Each record is a four-byte tag, a four-byte little-endian length n and n bytes of text. For
    // "SwitchRoom to rm_b" n is 18, so the next record starts 26 bytes on.
    for (size_t at = 0; at + 8 <= bytes.size();) {
        // The top byte is widened to uint32_t before shifting by 24, since shifting a promoted int
        // that far can reach its sign bit.
        const uint32_t n = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | uint32_t(bytes[at + 7]) << 24;
        ASSERT_EQ(std::string(bytes.begin() + long(at), bytes.begin() + long(at) + 4), "EVNT");
        // Stops the test if a length runs past the end of the file, rather than reading beyond it.
        ASSERT_LE(at + 8 + n, bytes.size());
        texts.emplace_back(bytes.begin() + long(at) + 8, bytes.begin() + long(at) + 8 + n);
        at += 8 + n;
    }
    // Starting in rm_a writes nothing; only the four changes are logged, the restart of rm_b
    // included.
    EXPECT_EQ(texts, (std::vector<std::string>{"SwitchRoom to rm_b", "SwitchRoom to rm_b", "SwitchRoom to rm_c",
                                               "SwitchRoom to rm_a"}));
}

TEST(RunRoom, RestartEndsTheGameAndStartsItAgainWithTheSystemGeneratorReseeded)
{
    RunHarness h;
    bool restart = false;
    int32_t step = h.Code("step", [&](CInstance*, CInstance*) {
        // Asks for a restart from the next Step only, then clears the flag so the new game does
        // not restart again.
        if (restart) New_Room = ROOM_CHANGE_RESTART_GAME;
        restart = false;
    });
    int32_t create = h.Code("create");
    int32_t gameStart = h.Code("game start");
    int32_t gameEnd = h.Code("game end");
    int32_t roomStart = h.Code("room start");
    int32_t roomEnd = h.Code("room end");
    gdw::Object o("obj");
    o.On(gdw::kEvCreate, 0, create)
        .On(gdw::kEvStep, 0, step)
        .On(gdw::kEvOther, 2, gameStart)
        .On(gdw::kEvOther, 3, gameEnd)
        .On(gdw::kEvOther, 4, roomStart)
        .On(gdw::kEvOther, 5, roomEnd);
    int32_t obj = h.AddObject(o);
    h.AddRoom(MakeRoom("rm_a", {Placed(obj, 100001)}));
    h.AddRoom(MakeRoom("rm_b", {Placed(obj, 100002)}));
    h.game.header.lastInstanceId = 100002;
    ASSERT_TRUE(h.Start());
    // Set from the test between ticks; the next tick takes it, so the restart below begins from
    // room 1.
    New_Room = 1;  // into the second room first: a restart goes back to the first
    h.Tick();
    ASSERT_EQ(Current_Room, 1);
    h.Tick(2);

    // The game's own generator is not reset by a restart: it goes on where
    // it was.
    RandomState before;
    // Saves the game generator, draws the next three values it would give and restores it. Those
    // three are then what it must give after the restart if the restart leaves it alone.
    Random_GetState(&before);
    std::vector<uint32_t> expected;
    for (int i = 0; i < 3; ++i) expected.push_back(Random_UInt32());
    Random_SetState(&before);
    // Moves the C library generator away from any fresh state, so matching a fixed seed afterwards
    // shows the restart reseeded it.
    srand(1);
    for (int i = 0; i < 10; ++i) rand();

    h.ClearEvents();
    restart = true;
    h.Tick();
    // The old game ends in room 1 with 100002's Step, room end and game end. The new game enters
    // room 0 and runs 100001's Create, game start and room start.
    EXPECT_EQ(Trace(h), (Events{"step@100002", "room end@100002", "game end@100002", "create@100001",
                                "game start@100001", "room start@100001"}));
    EXPECT_EQ(Current_Room, 0);
    EXPECT_TRUE(h.Running());
    EXPECT_EQ(g_StepCounter, 0) << "a new game counts its steps from 0";

    std::vector<int> after;
    for (int i = 0; i < 5; ++i) after.push_back(rand());
    // The five rand() values after the restart must equal those that follow srand(2101988).
    srand(2101988);
    std::vector<int> seeded;
    for (int i = 0; i < 5; ++i) seeded.push_back(rand());
    EXPECT_EQ(after, seeded);
    std::vector<uint32_t> continued;
    for (int i = 0; i < 3; ++i) continued.push_back(Random_UInt32());
    // The game generator gives the three values saved before the restart.
    EXPECT_EQ(continued, expected);
}

TEST(RunRoom, MathRandomRepeatsItsSequenceAfterARestart)
{
    RunHarness h;
    bool restart = false;
    int32_t step = h.Code("step", [&](CInstance*, CInstance*) {
        if (restart) New_Room = ROOM_CHANGE_RESTART_GAME;
        restart = false;
    });
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, step));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    ASSERT_TRUE(h.Start());
    h.Tick();
    // Draws eight values with JS_Math_Random, checking that each lies in 0 to 1.
    auto draw = [] {
        std::vector<double> values;
        for (int i = 0; i < 8; ++i) {
            RValue r = RValue_MakeUndefined();
            JS_Math_Random(&r, nullptr, nullptr, 0, nullptr);
            EXPECT_GE(r.val, 0.0);
            EXPECT_LE(r.val, 1.0);
            values.push_back(r.val);
        }
        return values;
    };
    std::vector<double> atStart = draw();
    // A discarded draw moves the sequence on, so equal results after the restart cannot come from
    // an untouched generator.
    draw();
    restart = true;
    h.Tick();
    std::vector<double> first = draw();
    draw();
    restart = true;
    h.Tick();
    std::vector<double> second = draw();
    EXPECT_EQ(first, atStart) << "a restart starts the sequence the start began";
    EXPECT_EQ(first, second);
}

TEST(RunRoom, GameEndRunsRoomEndAndGameEndOnce)
{
    RunHarness h;
    // Asks for game end on every Step; the first one ends the run, so the end-step handler never
    // runs.
    int32_t step = h.Code("step", [](CInstance*, CInstance*) { New_Room = ROOM_CHANGE_END_GAME; });
    int32_t endStep = h.Code("end step");
    int32_t roomEnd = h.Code("room end");
    int32_t gameEnd = h.Code("game end");
    int32_t obj = h.AddObject(gdw::Object("obj")
                                  .On(gdw::kEvStep, 0, step)
                                  .On(gdw::kEvStep, 2, endStep)
                                  .On(gdw::kEvOther, 5, roomEnd)
                                  .On(gdw::kEvOther, 3, gameEnd));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    // Run drives start, ticks and teardown to the end and returns the exit status, 0 here.
    EXPECT_EQ(h.Run(), 0);
    EXPECT_EQ(Trace(h), (Events{"step@100001", "room end@100001", "game end@100001"}))
        << "the step stops after the Step stage; the teardown ends the game";
    EXPECT_NE(h.Console().find("Entering main loop.\n"), std::string::npos) << "a good start enters the loop";
}

// A package whose one file (a platform-specific file: nothing to load)
// names an initialisation function; "ext_init" is a function of the file.
gdw::ExtensionPackage PackageWithInit(const char* init)
{
    gdw::ExtensionFile file;
    file.fileName = "platform.ext";
    file.kind = 4;
    // The init name is looked up among the file's functions. ext_init is the only one, so
    // PackageWithInit("ext_init") starts and any other name fails.
    file.initFunction = init;
    gdw::ExtensionFunction f;
    f.name = "ext_init";
    file.functions.emplace_back(f);
    gdw::ExtensionPackage p;
    p.name = "pkg";
    p.files.emplace_back(file);
    return p;
}

TEST(RunRoom, AFailedExtensionStartEndsTheRunWithStatusOne)
{
    // The extensions fail to initialise: no room is entered, the failure is
    // reported and the run ends instead of stepping a room that is not there.
    RunHarness h;
    int32_t create = h.Code("create");
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvCreate, 0, create));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    // ext_gone is not among the package's functions, so extension start fails before any room is
    // entered.
    h.game.AddExtension(PackageWithInit("ext_gone"));
    EXPECT_EQ(h.Run(), 1);
    // Not even the placed instance's Create runs.
    EXPECT_TRUE(h.Events().empty());
    EXPECT_NE(h.Console().find("Could not locate initialization function ext_gone\n"), std::string::npos);
    EXPECT_NE(h.Console().find("The game could not start: there is no room to run\n"), std::string::npos);
    EXPECT_EQ(h.Console().find("Entering main loop."), std::string::npos) << "no loop is entered";
}

TEST(RunRoom, AFailedExtensionStartAtARestartStopsTheRun)
{
    RunHarness h;
    // The first Step requests a restart and renames the init function, so the restart's extension
    // start cannot find it.
    int32_t step = h.Code("step", [](CInstance*, CInstance*) {
        New_Room = ROOM_CHANGE_RESTART_GAME;
        // The restart looks for an initialisation function that is not there.
        Extension_GetPackage(0)->GetFile(0)->SetInitFunction("ext_missing");
    });
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, step));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    h.game.AddExtension(PackageWithInit("ext_init"));
    ASSERT_TRUE(h.Start());
    h.Tick();
    EXPECT_FALSE(h.Running());
    EXPECT_EQ(Run_Room, nullptr);
    // Run_StartFailed reports the failure after the room is dropped.
    EXPECT_TRUE(Run_StartFailed());
    h.Tick(3);  // nothing more happens
    // The single event is the Step that asked for the restart; the later ticks add none.
    EXPECT_EQ(h.Events().size(), 1u);
}

TEST(RunRoom, HeadlessExitsAfterAFreshRoomsCreationCode)
{
    // Runs in a child process. The headless start must exit with status 0 after the room's
    // creation code, so the printed note and exit(3) are never reached; the empty pattern accepts
    // any stderr.
    EXPECT_EXIT(
        {
            RunHarness h;
            int32_t code = h.Code("room code", [](CInstance*, CInstance*) { printf("room code ran\n"); });
            gdw::Room room = MakeRoom("rm");
            room.creationCode = code;
            h.AddRoom(room);
            h.Start({"-headless"});
            fprintf(stderr, "still running\n");
            exit(3);
        },
        testing::ExitedWithCode(0), "");
}

TEST(RunRoom, HeadlessKeepsRunningInARoomWithoutCreationCode)
{
    RunHarness h;
    int32_t step = h.Code("step");
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, step));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    // Without creation code the headless start returns and the run goes on ticking, one Step per
    // tick.
    ASSERT_TRUE(h.Start({"-headless"}));
    h.Tick(2);
    EXPECT_EQ(h.Labels(), (Events{"step", "step"}));
}

}  // namespace
