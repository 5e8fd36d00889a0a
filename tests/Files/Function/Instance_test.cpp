// The instance, collision, position and activation built-ins: in generated
// games run frame by frame (find, exists, number, destroy and activation as
// game code uses them), and in a small world for the queries, copies,
// results and the R-tree form of position_meeting.

#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Object/Object_Event.h"
#include "Files/State/Run_Globals.h"
#include "game_test_support.h"
#include "support/RunHarness.h"

namespace {

using GameTest::CallAs;
using GameTest::GArg;
using GameTest::RealAs;
using RunTest::RunHarness;

// Tests the instance, collision, position and activation built-ins in two ways. Games built with
// RunHarness run one tick at a time: a Step callback in the first step calls built-ins, and the
// tests then check the values returned, the Destroy events recorded and the active instance list.
// The InstanceQueries fixture builds a small world and calls the query, creation and position
// built-ins directly. Placed and MakeRoom build room data, Ids turns an instance list into ids,
// Family builds the parent, child and loner room, and DestroyLabels picks out the recorded Destroy
// events. Every expected order follows the active list, where the loner at depth -10 comes first.
gdw::RoomInstance Placed(int32_t object, int32_t id, int32_t x = 0, int32_t y = 0)
{
    gdw::RoomInstance r;
    r.x = x;
    r.y = y;
    r.object = object;
    r.id = id;
    return r;
}

// Only the speed and the instance list are set; everything else keeps the defaults of gdw::Room.
gdw::Room MakeRoom(const std::string& name, std::vector<gdw::RoomInstance> instances)
{
    gdw::Room room(name);
    room.speed = 60;
    room.instances = std::move(instances);
    return room;
}

// Ids in list order, so comparisons check the order as well as the members.
std::vector<int32_t> Ids(const std::vector<CInstance*>& list)
{
    std::vector<int32_t> ids;
    for (CInstance* i : list) ids.push_back(i->i_id);
    return ids;
}

// A parent object, a child of it and an unrelated object, with Destroy
// events that record, placed in one room: parent 100001 (depth 0), children
// 100002 and 100003 (depth 0), the other 100004 (depth -10, first in the
// active list).  The other's Step runs `action` once, in the first step.
struct Family {
    RunHarness h;
    // Object indices, -1 until the constructor adds the objects; tests rely on parent being 0 and
    // child 1.
    int32_t parent = -1, child = -1, loner = -1;

    explicit Family(RunTest::Action action, RunTest::Action childCreate = nullptr)
    {
        // Step runs every tick; the g_StepCounter check makes the action run only in the first
        // step.
        int32_t once = h.Code("step", [action](CInstance* self, CInstance* other) {
            if (g_StepCounter == 0) action(self, other);
        });
        gdw::Object p("obj_parent");
        p.On(gdw::kEvDestroy, 0, h.Code("destroy parent"));
        parent = h.AddObject(p);
        gdw::Object c("obj_child");
        // The parent link makes child instances count as instances of the parent object in finds,
        // counts and destroys.
        c.parent = parent;
        c.On(gdw::kEvDestroy, 0, h.Code("destroy child"));
        // The Create event is added only when asked for; DestroyInside uses it.
        if (childCreate) c.On(gdw::kEvCreate, 0, h.Code("create child", childCreate));
        child = h.AddObject(c);
        gdw::Object l("obj_loner");
        // Depth -10 puts the loner first in the active list.
        l.depth = -10;
        l.On(gdw::kEvStep, 0, once).On(gdw::kEvDestroy, 0, h.Code("destroy loner"));
        loner = h.AddObject(l);
        h.AddRoom(MakeRoom("rm", {Placed(parent, 100001), Placed(child, 100002), Placed(child, 100003),
                                  Placed(loner, 100004)}));
        // Instances made during a test get ids from 100101 on, which tells them apart from the
        // four placed ones.
        h.game.header.lastInstanceId = 100100;  // new instances from 100101 on
    }
};

std::vector<std::string> DestroyLabels(const RunHarness& h)
{
    std::vector<std::string> out;
    for (const RunTest::EventRecord& e : h.Events())
        if (e.label.rfind("destroy", 0) == 0) out.push_back(e.label + "@" + std::to_string(e.self));
    return out;
}

// --- Find, exists, number ------------------------------------------------------------------

TEST(InstanceBuiltins, FindExistsAndNumberInAGame)
{
    std::vector<double> got;
    int32_t parentIndex = 0, childIndex = 1;
    Family f([&](CInstance* self, CInstance* other) {
        auto ask = [&](const char* name, std::initializer_list<GArg> args) {
            got.push_back(RealAs(self, other, name, args));
        };
        ask("instance_find", {-3, 0});        // 100004: first in depth order
        ask("instance_find", {-3, 3});        // 100003
        ask("instance_find", {-3, 4});        // noone: n equals the count
        ask("instance_find", {-3, -1});       // noone
        ask("instance_find", {parentIndex, 2});  // 100003: with the children
        ask("instance_find", {childIndex, 0});   // 100002
        ask("instance_find", {100002, 0});    // the id itself
        ask("instance_find", {100002, 1});    // noone although it exists
        ask("instance_find", {-1, 0});        // self reads as object index -1: noone
        // -4 (noone) does not exist and -1 (self) does; 42 and -7 name nothing.
        ask("instance_exists", {-4});
        ask("instance_exists", {-1});
        ask("instance_exists", {parentIndex});
        ask("instance_exists", {100003});
        ask("instance_exists", {42});         // no such object
        ask("instance_exists", {-7});
        // One self, four in all, three counted for the parent (itself and two children), two
        // children.
        ask("instance_number", {-1});
        ask("instance_number", {-3});
        ask("instance_number", {parentIndex});
        ask("instance_number", {childIndex});
        // The first of the active list marked: the second answers.
        RealAs(self, other, "instance_destroy", {100001, 0});
        RealAs(self, other, "instance_destroy", {-1, 0});
        ask("instance_find", {-3, 0});        // 100002
        ask("instance_find", {parentIndex, 0});  // 100002
        ask("instance_exists", {100001});     // marked
        ask("instance_number", {-1});         // self destroyed itself
        ask("instance_exists", {-1});
        ask("instance_number", {-3});
    });
    ASSERT_EQ(f.parent, parentIndex);
    ASSERT_EQ(f.child, childIndex);
    ASSERT_TRUE(f.h.Start());
    // One tick runs the first step, and with it the whole action.
    f.h.Tick();
    // After both destroys, finds skip the marked instances, and all but 100002 and 100003 are
    // gone.
    EXPECT_EQ(got, (std::vector<double>{100004, 100003, -4, -4, 100003, 100002, 100002, -4, -4,  //
                                        0, 1, 1, 1, 0, 0,                                         //
                                        1, 4, 3, 2,                                               //
                                        100002, 100002, 0, 0, 0, 2}));
    // Marked without their Destroy events; deleted at the end of the step.
    EXPECT_TRUE(DestroyLabels(f.h).empty());
    EXPECT_EQ(Ids(f.h.Instances()), (std::vector<int32_t>{100002, 100003}));
}

// --- Destroy -------------------------------------------------------------------------------------

TEST(InstanceBuiltins, DestroyFormsInAGame)
{
    struct Case {
        const char* name;
        // The values passed to instance_destroy; none means the one-argument-free form, which
        // destroys self.
        std::vector<double> args;  // empty: no argument
        std::vector<std::string> destroyed;
        std::vector<int32_t> left;
    };
    const std::vector<Case> cases = {
        {"self", {}, {"destroy loner@100004"}, {100001, 100002, 100003}},
        {"an id", {100002}, {"destroy child@100002"}, {100004, 100001, 100003}},
        {"other is self here", {-2}, {"destroy loner@100004"}, {100001, 100002, 100003}},
        {"an object with its children", {0}, {"destroy parent@100001", "destroy child@100002", "destroy child@100003"},
         {100004}},
        {"an object without events", {0, 0}, {}, {100004}},
        {"the child object", {1, 1}, {"destroy child@100002", "destroy child@100003"}, {100004, 100001}},
        {"all", {-3}, {"destroy loner@100004", "destroy parent@100001", "destroy child@100002",
                       "destroy child@100003"}, {}},
        {"an unknown id", {123456}, {}, {100004, 100001, 100002, 100003}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh game, so no case sees another's marks.
        Family f([&c](CInstance* self, CInstance* other) {
            std::vector<RValue> args;
            for (double d : c.args) args.push_back(RValue_MakeReal(d));
            // The result is set to 7 first to prove the built-in never writes it.
            GameTest::GResult r(RValue_MakeReal(7));
            GameTest::Routine("instance_destroy")(&r.v, self, other, int(args.size()), args.data());
            EXPECT_EQ(r.Real(), 7);  // the result is left alone
            // A second call finds them marked and does nothing more.
            GameTest::Routine("instance_destroy")(&r.v, self, other, int(args.size()), args.data());
        });
        ASSERT_TRUE(f.h.Start());
        // Clears events from Start so that only this tick's Destroy events are compared.
        f.h.ClearEvents();
        f.h.Tick();
        EXPECT_EQ(DestroyLabels(f.h), c.destroyed);
        EXPECT_EQ(Ids(f.h.Instances()), c.left);
    }
}

TEST(InstanceBuiltins, DestroyInsideCreateMarksTheNewInstanceAtOnce)
{
    double created = 0, exists = -1, number = -1;
    int32_t childIndex = 1;
    Family f(
        [&](CInstance* self, CInstance* other) {
            // The new child's Create event destroys it at once, because its id is above 100100.
            created = RealAs(self, other, "instance_create", {5, 5, childIndex});
            exists = RealAs(self, other, "instance_exists", {created});
            number = RealAs(self, other, "instance_number", {childIndex});
        },
        [](CInstance* self, CInstance* other) {
            if (self->i_id > 100100) RealAs(self, other, "instance_destroy", {});
        });
    ASSERT_TRUE(f.h.Start());
    f.h.ClearEvents();
    f.h.Tick();
    EXPECT_GT(created, 100100);
    // The instance is marked before instance_create returns: it no longer exists, and only the two
    // placed children are counted.
    EXPECT_EQ(exists, 0);
    EXPECT_EQ(number, 2);
    // Its Destroy event runs exactly once.
    EXPECT_EQ(DestroyLabels(f.h), (std::vector<std::string>{"destroy child@" + std::to_string(int(created))}));
}

// The argument errors are fatal script errors that destroy nothing.
TEST(InstanceBuiltins, DestroyArgumentErrors)
{
    struct Case {
        double target;
        const char* message;
    };
    // -7 is not a valid target, and 50 is not an object in this game.
    for (const Case& c : {Case{-7, "Invalid param for instance_destroy()"}, Case{50, "invalid obj id"}}) {
        SCOPED_TRACE(c.message);
        Family f([&c](CInstance* self, CInstance* other) {
            // Started by another game: the error ends this one instead of the
            // process, so what follows can be seen.
            g_LaunchedByGame = true;
            RealAs(self, other, "instance_destroy", {c.target});
            EXPECT_EQ(New_Room, ROOM_CHANGE_END_GAME);  // the launching game takes over
        });
        ASSERT_TRUE(f.h.Start());
        f.h.ClearEvents();
        f.h.Tick();
        // Reset before the next case, and before the EXPECT_EXIT below, which must run without it.
        g_LaunchedByGame = false;
        EXPECT_NE(f.h.Console().find(c.message), std::string::npos) << f.h.Console();
        EXPECT_TRUE(DestroyLabels(f.h).empty());
        EXPECT_FALSE(f.h.Running());
    }
    // Started on its own, the game ends the process with status 1.
    EXPECT_EXIT(
        {
            Family f([](CInstance* self, CInstance* other) { RealAs(self, other, "instance_destroy", {-7}); });
            f.h.Start();
            f.h.Tick();
            exit(0);
        },
        testing::ExitedWithCode(1), "");
}

TEST(InstanceBuiltins, DestroyTwinConvertsItsArgumentsQuietly)
{
    // The C function takes its arguments in other types: int32 1 with bool false destroys the
    // child object without events, and the text "100001" is read as that id.
    Family f([](CInstance* self, CInstance* other) {
        RValue args[2] = {RValue_MakeInt32(1), RValue_MakeBool(false)};
        Instance_Destroy(self, other, 2, args);  // the children, no events
        EXPECT_EQ(Instance_Number(self, other, 1), 0);
        RValue text;
        RValue_InitString(&text, "100001");
        Instance_Destroy(self, other, 1, &text);  // the parent, with its event
        RValue_Release(&text);
        EXPECT_FALSE(Instance_Exists(self, other, 100001));
        Instance_Destroy(self, other, 0, nullptr);  // self
        EXPECT_FALSE(Instance_Exists(self, other, -1));
    });
    ASSERT_TRUE(f.h.Start());
    f.h.ClearEvents();
    f.h.Tick();
    // Only the parent and the loner (self) raise Destroy events; the children went without them.
    EXPECT_EQ(DestroyLabels(f.h), (std::vector<std::string>{"destroy parent@100001", "destroy loner@100004"}));
    // None of these conversions prints a type warning.
    EXPECT_TRUE(f.h.Console().find("incorrect type") == std::string::npos) << f.h.Console();
}

// --- Activation ----------------------------------------------------------------------------------

TEST(InstanceBuiltins, ActivationInAGame)
{
    std::vector<double> got;
    int32_t queued = -1;
    Family f([&](CInstance* self, CInstance* other) {
        // Twice on self: queued once.
        RealAs(self, other, "instance_deactivate_object", {-1});
        RealAs(self, other, "instance_deactivate_object", {-1});
        // Deactivating self twice leaves one entry in the queue.
        queued = PendingActivations.count;
        // Activates self again, so the loner stays active.
        RealAs(self, other, "instance_activate_object", {-1});
        // The parent object with its children.
        RealAs(self, other, "instance_deactivate_object", {0});
        // The parent and both children are deactivated at once: the parent object no longer
        // exists, and only the loner counts.
        got.push_back(RealAs(self, other, "instance_exists", {0}));
        got.push_back(RealAs(self, other, "instance_number", {-3}));
        // Back before the lists were updated: exists sees them at once.
        RealAs(self, other, "instance_activate_object", {1});
        got.push_back(RealAs(self, other, "instance_exists", {0}));
        got.push_back(RealAs(self, other, "instance_exists", {1}));
        // Index 1 of all active instances is 100002, after the loner.
        got.push_back(RealAs(self, other, "instance_find", {-3, 1}));
    });
    ASSERT_TRUE(f.h.Start());
    f.h.Tick();
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(got, (std::vector<double>{0, 1, 1, 1, 100002}));
    // After the step: the parent on the deactivated list, the rest active.
    EXPECT_EQ(Ids(f.h.Instances()), (std::vector<int32_t>{100004, 100002, 100003}));
    ASSERT_NE(Run_Room, nullptr);
    // The deactivated list holds only the parent instance.
    ASSERT_NE(Run_Room->m_Deactive.first, nullptr);
    EXPECT_EQ(Run_Room->m_Deactive.first->i_id, 100001);
    EXPECT_EQ(Run_Room->m_Deactive.count, 1);
}

TEST(InstanceBuiltins, WholeRoomAndRegionActivation)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::vector<double>>> calls;
        std::vector<int32_t> active;
    };
    // Positions: 100001 at (0, 0), 100002 at (50, 50), 100003 at (200, 200),
    // the caller 100004 at (60, 60); no sprites, so positions decide.
    const std::vector<Case> cases = {
        {"all but me", {{"instance_deactivate_all", {1}}}, {100004}},
        {"all", {{"instance_deactivate_all", {0}}}, {}},
        {"all and back", {{"instance_deactivate_all", {0}}, {"instance_activate_all", {}}},
         {100004, 100001, 100002, 100003}},
        {"inside a square but me", {{"instance_deactivate_region", {0, 0, 100, 100, 1, 1}}}, {100004, 100003}},
        {"outside a square", {{"instance_deactivate_region", {0, 0, 100, 100, 0, 0}}}, {100004, 100001, 100002}},
        {"region back inside",
         {{"instance_deactivate_all", {1}}, {"instance_activate_region", {40, 40, 20, 20, 1}}},
         {100004, 100002}},
        {"region back outside",
         {{"instance_deactivate_all", {1}}, {"instance_activate_region", {40, 40, 20, 20, 0}}},
         {100004, 100001, 100003}},
        {"by id", {{"instance_deactivate_object", {100003}}}, {100004, 100001, 100002}},
        {"all by object", {{"instance_deactivate_object", {-3}}}, {}},
        {"by object back", {{"instance_deactivate_all", {1}}, {"instance_activate_object", {0}}},
         {100004, 100001, 100002, 100003}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunHarness h;
        int32_t step = h.Code("step", [&c](CInstance* self, CInstance* other) {
            // Every call runs in the first step only.
            if (g_StepCounter != 0) return;
            for (const auto& call : c.calls) {
                std::vector<RValue> args;
                for (double d : call.second) args.push_back(RValue_MakeReal(d));
                GameTest::GResult r;
                GameTest::Routine(call.first)(&r.v, self, other, int(args.size()), args.data());
            }
        });
        int32_t obj = h.AddObject(gdw::Object("obj"));
        gdw::Object caller("obj_caller");
        // Depth -10 puts the caller first, so every expected list that keeps it starts with
        // 100004.
        caller.depth = -10;
        caller.On(gdw::kEvStep, 0, step);
        int32_t callerObj = h.AddObject(caller);
        h.AddRoom(MakeRoom("rm", {Placed(obj, 100001, 0, 0), Placed(obj, 100002, 50, 50),
                                  Placed(obj, 100003, 200, 200), Placed(callerObj, 100004, 60, 60)}));
        ASSERT_TRUE(h.Start());
        h.Tick();
        std::vector<int32_t> active = Ids(h.Instances());
        EXPECT_EQ(active, c.active);
    }
}

// --- Copies --------------------------------------------------------------------------------------

TEST(InstanceBuiltins, CopyKeepsTheStateWithItsOwnIdAndIsPlacedByDepth)
{
    RunHarness h;
    double plain = 0, withEvent = 0, noSelf = 0;
    int32_t step = h.Code("step", [&](CInstance* self, CInstance* other) {
        if (g_StepCounter != 0) return;
        // The depth change is queued with PendingDepthChanges, so the list order follows depth -7
        // after the step.
        self->i_depth = -7;
        PendingDepthChanges.Add(self);
        self->SetAlarm(3, 9);
        RValue_SetReal(self->GetVarRef(2), 42);
        // 0 copies without running the Create event and 1 runs it; with no self, instance_copy
        // returns -1.
        plain = RealAs(self, other, "instance_copy", {0});
        withEvent = RealAs(self, other, "instance_copy", {1});
        noSelf = RealAs(nullptr, other, "instance_copy", {1});
    });
    gdw::Object a("obj_a");
    a.depth = 10;
    a.On(gdw::kEvStep, 0, step).On(gdw::kEvCreate, 0, h.Code("create a"));
    int32_t objA = h.AddObject(a);
    gdw::Object b("obj_b");
    b.depth = 5;
    int32_t objB = h.AddObject(b);
    h.AddRoom(MakeRoom("rm", {Placed(objA, 100001, 12, 34), Placed(objB, 100002)}));
    h.game.header.lastInstanceId = 100100;
    ASSERT_TRUE(h.Start());
    h.ClearEvents();
    h.Tick();
    EXPECT_EQ(noSelf, -1);
    ASSERT_GT(plain, 100002);
    EXPECT_EQ(withEvent, plain + 1);
    // Only the second copy ran its Create event (the copies step from the
    // next step on).
    std::vector<std::string> creates;
    for (const RunTest::EventRecord& e : h.Events())
        if (e.label == "create a") creates.push_back(std::to_string(e.self));
    // Only the copy made with the flag set ran obj_a's Create event.
    EXPECT_EQ(creates, (std::vector<std::string>{std::to_string(int(withEvent))}));
    for (double id : {plain, withEvent}) {
        CInstance* copy = h.Find(int32_t(id));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->i_id, int32_t(id));
        EXPECT_EQ(copy->i_x, 12);
        EXPECT_EQ(copy->i_y, 34);
        EXPECT_EQ(copy->GetAlarm(3), 9);
        EXPECT_EQ(copy->GetVarRef(2)->val, 42);
        // Each copy takes its state from the original: position, alarm 3, variable 2 and the new
        // depth -7, but has its own id.
        EXPECT_EQ(copy->i_depth, -7);
    }
    EXPECT_EQ(h.Find(100001)->i_id, 100001);
    // Copies share depth -7 with the original and follow it in creation order, ahead of obj_b at
    // depth 5.
    EXPECT_EQ(Ids(h.Instances()), (std::vector<int32_t>{100001, int32_t(plain), int32_t(withEvent), 100002}));
}

// --- Queries, creation and copies in a small world ----------------------------------------------

class InstanceQueries : public GameWorld {};

TEST_F(InstanceQueries, NearestFurthestAndTiesGoToTheFirstVisited)
{
    int box = BoxType("box");
    CInstance* a = Make(box, 10, 0);
    CInstance* b = Make(box, -10, 0);  // the same distance from the origin
    CInstance* c = Make(box, 30, 0);
    // a and b are both 10 from the origin; a wins because it is visited first.
    EXPECT_EQ(Ask(a, "instance_nearest", {0, 0, -3}), a->i_id);
    EXPECT_EQ(Ask(a, "instance_nearest", {-9, 0, box}), b->i_id);
    EXPECT_EQ(Ask(a, "instance_furthest", {0, 0, box}), c->i_id);
    // instance_nearest takes an object, all (-3), or nothing else: an instance id or self gives
    // noone.
    EXPECT_EQ(Ask(a, "instance_nearest", {0, 0, a->i_id}), -4);  // ids answer noone
    EXPECT_EQ(Ask(a, "instance_nearest", {0, 0, -1}), -4);
    c->i_marked = true;
    // A marked instance is skipped, so the furthest falls back to the tie between a and b, which a
    // wins.
    EXPECT_EQ(Ask(a, "instance_furthest", {0, 0, box}), a->i_id);
}

TEST_F(InstanceQueries, CollisionAndPositionQueries)
{
    int box = BoxType("box");
    int other = BoxType("other");
    CInstance* a = Make(box, 0, 0);
    CInstance* b = Make(box, 100, 100);
    CInstance* o = Make(other, 8, 8);
    EXPECT_EQ(Ask(a, "collision_point", {4, 4, box, 0, 0}), a->i_id);
    // The last argument leaves out the caller itself, so nothing is hit.
    EXPECT_EQ(Ask(a, "collision_point", {4, 4, box, 0, 1}), -4);  // not me
    EXPECT_EQ(Ask(a, "collision_rectangle", {90, 90, 101, 101, -3, 0, 0}), b->i_id);
    EXPECT_EQ(Ask(a, "collision_circle", {20, 20, 3, other, 0, 0}), o->i_id);
    EXPECT_EQ(Ask(a, "collision_circle", {30, 30, 3, other, 0, 0}), -4);
    EXPECT_EQ(Ask(a, "collision_line", {-5, 50, 200, 50, -3, 0, 0}), -4);
    EXPECT_EQ(Ask(a, "collision_line", {90, 90, 120, 120, -3, 0, 0}), b->i_id);
    EXPECT_EQ(Ask(a, "collision_ellipse", {100, 100, 110, 110, box, 0, 0}), b->i_id);
    EXPECT_EQ(Ask(a, "instance_position", {10, 10, -3}), a->i_id);
    EXPECT_EQ(Ask(a, "instance_position", {10, 10, other}), o->i_id);
    // instance_place tests a at (95, 95), and a is back at x 0 afterwards.
    EXPECT_EQ(Ask(a, "instance_place", {95, 95, -3}), b->i_id);
    EXPECT_EQ(a->i_x, 0);  // moved back
    // Indexes the instances in creation order: 1 is b; 3 is past the three instances and -1 is
    // before the first, so both give noone.
    EXPECT_EQ(Ask(a, "instance_id_get", {1}), b->i_id);
    EXPECT_EQ(Ask(a, "instance_id_get", {3}), -4);
    EXPECT_EQ(Ask(a, "instance_id_get", {-1}), -4);
}

TEST_F(InstanceQueries, PositionMeetingIsABoolAndPositionEmptyAReal)
{
    // Both passes must agree: the list search and the R-tree search.
    for (bool rtree : {false, true}) {
        SCOPED_TRACE(rtree ? "R-tree" : "lists");
        g_RTreeMode = rtree;
        // Each pass builds its own parent and child types under names of their own.
        int parent = BoxType(rtree ? "p1" : "p0");
        int child = BoxType(rtree ? "c1" : "c0", 16, false, parent);
        CInstance* self = Make(parent, 0, 0);
        CInstance* kid = Make(child, 50, 50);
        struct Case {
            double x, y, target;
            bool met;
        };
        const Case cases[] = {
            {55, 55, double(parent), true},  // the child counts for its parent
            {55, 55, double(child), true},
            {5, 5, double(child), false},
            {5, 5, -1, true},  // self
            {5, 5, double(kid->i_id), false},
            {55.9, 55.9, double(kid->i_id), true},
            {5, 5, -2, false},  // no other
            {5, 5, 77, false},  // no such object
            {30, 30, -3, false},
        };
        for (const Case& c : cases) {
            GameTest::GResult r = CallAs(self, nullptr, "position_meeting", {c.x, c.y, c.target});
            // The built-in returns a bool, and the C function gives the same answer for each case.
            EXPECT_EQ(r.Kind(), uint32_t(VALUE_BOOL));
            EXPECT_EQ(r.Real() != 0, c.met) << c.x << "," << c.y << " " << c.target;
            EXPECT_EQ(Position_Meeting(self, nullptr, float(c.x), float(c.y), int32_t(c.target)), c.met);
        }
        GameTest::GResult empty = CallAs(self, nullptr, "position_empty", {30, 30});
        // position_empty returns a real, not a bool.
        EXPECT_EQ(empty.Kind(), uint32_t(VALUE_REAL));
        EXPECT_EQ(empty.Real(), 1);
        EXPECT_EQ(Ask(self, "position_empty", {52, 52}), 0);
        // Marked instances count neither for position_empty nor for Position_Meeting.
        self->i_marked = kid->i_marked = true;
        EXPECT_EQ(Ask(self, "position_empty", {52, 52}), 1);
        EXPECT_FALSE(Position_Meeting(self, nullptr, 55, 55, parent));
    }
}

TEST_F(InstanceQueries, CreationResultsAndObjectMode)
{
    int box = BoxType("box");
    double id = Ask(nullptr, "instance_create", {3, 4, box});
    CInstance* made = InstanceIdMap.Find(int32_t(id));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->i_x, 3);
    // The C function takes the next id in line, one after the built-in's.
    EXPECT_EQ(Instance_Create(1, 2, box), int32_t(id) + 1);
    // An unknown object gives -1 and prints the object number in its message.
    std::string out = Capture([&] { EXPECT_EQ(Ask(nullptr, "instance_create", {0, 0, 99}), -1); });
    EXPECT_NE(out.find("Creating instance for non-existing object: 99"), std::string::npos) << out;
    Capture([&] { EXPECT_EQ(Instance_Create(0, 0, 99), -1); });
    double deep = Ask(nullptr, "instance_create_depth", {0, 0, -50, box});
    EXPECT_EQ(InstanceIdMap.Find(int32_t(deep))->i_depth, -50);
    Capture([&] { EXPECT_EQ(Ask(nullptr, "instance_create_depth", {0, 0, 0, 99}), -1); });
    // A layer name that does not exist gives -1 and a report.
    out = Capture([&] { EXPECT_EQ(Ask(nullptr, "instance_create_layer", {0, 0, "nowhere", box}), -1); });
    EXPECT_NE(out.find("Specified layer does not exist"), std::string::npos) << out;

    // In object mode, instance_create and instance_find return object values: the instance itself,
    // or a null pointer when there is none.
    g_ObjectMode = true;
    GameTest::GResult r = CallAs(nullptr, nullptr, "instance_create", {5, 5, box});
    EXPECT_EQ(r.Kind(), uint32_t(VALUE_OBJECT));
    ASSERT_NE(r.v.ptr, nullptr);
    EXPECT_EQ(static_cast<CInstance*>(r.v.ptr)->i_x, 5);
    Capture([&] {
        GameTest::GResult none = CallAs(nullptr, nullptr, "instance_create", {5, 5, 99});
        EXPECT_EQ(none.Kind(), uint32_t(VALUE_OBJECT));
        EXPECT_EQ(none.v.ptr, nullptr);
    });
    GameTest::GResult found = CallAs(nullptr, nullptr, "instance_find", {box, 0});
    EXPECT_EQ(found.Kind(), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(found.v.ptr, made);
    GameTest::GResult missing = CallAs(nullptr, nullptr, "instance_find", {box, 99});
    EXPECT_EQ(missing.Kind(), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(missing.v.ptr, nullptr);
    // Reset so later tests get ids back again.
    g_ObjectMode = false;
}

}  // namespace
