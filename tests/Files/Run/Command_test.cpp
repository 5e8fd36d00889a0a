// The query, motion, creation and room commands.

#include <string>

#include "Files/Room/Room_Main.h"
#include "tests/Files/Run/collide_test_support.h"
#include "support/SpriteFixtures.h"

namespace {

using CollideTest::g_recorder;

// Returns true when part occurs anywhere in text. It is used to look for messages in captured
// output.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Tests that hold in both modes: the parameter is the R-tree option.
class Commands : public RunWorld, public testing::WithParamInterface<bool> {
protected:
    // Every test gets a non-solid box type and a solid wall type. Both are 16 pixels wide, as the
    // stop at 84 against the wall at 100 shows.
    void SetUp() override
    {
        RunWorld::SetUp();
        g_RTreeMode = GetParam();
        box = BoxType("obj_box");
        wall = BoxType("obj_wall", 16, true);
    }
    int box = -1, wall = -1;
};

INSTANTIATE_TEST_SUITE_P(Modes, Commands, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "RTree" : "List"; });

TEST_P(Commands, PlaceFreeIgnoresSelfAndNonSolids)
{
    CInstance* self = Make(wall, 0, 0);
    // Place free only looks at solid instances other than self. Place empty looks at any other
    // instance.
    EXPECT_TRUE(Command_PlaceFree(self, 0, 0)) << "self is solid but never meets itself";
    EXPECT_TRUE(Command_PlaceEmpty(self, 0, 0));
    Make(box, 8, 0);  // not solid, overlapping
    EXPECT_TRUE(Command_PlaceFree(self, 0, 0));
    EXPECT_FALSE(Command_PlaceEmpty(self, 0, 0)) << "one other instance overlapping there";
    Make(wall, 40, 0);
    // At x 30, self spans 30..45 and meets the wall at 40..55. At 60 it spans 60..75 and is clear.
    EXPECT_FALSE(Command_PlaceFree(self, 30, 0));
    EXPECT_TRUE(Command_PlaceFree(self, 60, 0));
    EXPECT_EQ(self->i_x, 0.0f) << "moved back after every test";
    EXPECT_EQ(self->i_y, 0.0f);
    // After the tests self is found where it stands (box and tree entry).
    EXPECT_EQ(Command_InstancePosition(2, 2, wall), self);
    EXPECT_EQ(Command_CollisionRectangle(nullptr, 1, 1, 2, 2, wall, true, false), self);
    EXPECT_EQ(Command_CollisionRectangle(nullptr, 61, 1, 62, 2, wall, true, false), nullptr);
}

TEST_P(Commands, CollisionQueriesWithAndWithoutNotMe)
{
    CInstance* self = Make(box, 0, 0);
    CInstance* other = Make(box, 100, 0);
    struct Query {
        const char* name;
        std::function<CInstance*(int32_t target, bool notMe)> run;
    };
    // Each shape overlaps self's box at the origin and misses other at x 100.
    const Query queries[] = {
        {"rectangle", [&](int32_t t, bool n) { return Command_CollisionRectangle(self, 4, 4, 8, 8, t, true, n); }},
        {"point", [&](int32_t t, bool n) { return Command_CollisionPoint(self, 4, 4, t, true, n); }},
        {"ellipse", [&](int32_t t, bool n) { return Command_CollisionEllipse(self, 2, 2, 10, 10, t, true, n); }},
        {"line", [&](int32_t t, bool n) { return Command_CollisionLine(self, -5, 5, 10, 5, t, true, n); }},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(q.name);
        // An object index, -3 and self's own id each find self when notMe is false.
        EXPECT_EQ(q.run(box, false), self);
        EXPECT_EQ(q.run(-3, false), self);
        EXPECT_EQ(q.run(self->i_id, false), self);
        EXPECT_EQ(q.run(box, true), nullptr) << "never the calling instance";
        EXPECT_EQ(q.run(-3, true), nullptr);
        EXPECT_EQ(q.run(self->i_id, true), nullptr);
        // Self is not a wall, so targeting the wall object finds nothing.
        EXPECT_EQ(q.run(wall, false), nullptr);
        EXPECT_EQ(q.run(777, false), nullptr) << "no such object";
        EXPECT_EQ(q.run(-1, false), nullptr);
    }
    // With precise off and notMe on, the rectangle 90..120 covers other's box at 100..115.
    EXPECT_EQ(Command_CollisionRectangle(self, 90, 0, 120, 4, box, false, true), other);
    // The line from (0, 50) to (200, -50) crosses y 0 at x 100, which runs it through other's box.
    EXPECT_EQ(Command_CollisionLine(self, 0, 50, 200, -50, box, false, true), other);
    other->SetPosition(300, 300);
    // The query uses other's box at its new position.
    EXPECT_EQ(Command_CollisionRectangle(self, 90, 0, 120, 4, box, false, true), nullptr) << "the box moved away";
    other->i_marked = true;
    // A marked instance is skipped even where its box lies.
    EXPECT_EQ(Command_CollisionRectangle(self, 290, 290, 310, 310, box, false, true), nullptr) << "marked";
}

TEST_P(Commands, InstancePlaceAndPlaceMeeting)
{
    CInstance* self = Make(box, 0, 0);
    CInstance* target = Make(wall, 50, 0);
    // At x 40, self spans 40..55 and meets the wall at 50. At 20 it spans 20..35 and misses.
    EXPECT_EQ(Command_InstancePlace(self, 40, 0, wall), target);
    EXPECT_EQ(Command_InstancePlace(self, 40, 0, -3), target);
    EXPECT_EQ(Command_InstancePlace(self, 40, 0, target->i_id), target);
    EXPECT_EQ(Command_InstancePlace(self, 20, 0, wall), nullptr);
    // Note the argument order: PlaceMeeting takes the target before the coordinates, unlike
    // InstancePlace.
    EXPECT_TRUE(Command_PlaceMeeting(self, wall, 40, 0));
    EXPECT_FALSE(Command_PlaceMeeting(self, box, 0, 0)) << "self does not meet itself";
    EXPECT_EQ(self->i_x, 0.0f);
    EXPECT_EQ(Command_InstancePosition(55, 5, -3), target);
    EXPECT_TRUE(Command_PositionMeeting(55, 5, wall));
    // The point (45, 5) lies left of the wall, which starts at 50.
    EXPECT_FALSE(Command_PositionMeeting(45, 5, wall));
}

TEST_P(Commands, NearestAndFurthestTies)
{
    // Listed by depth in the room: `low` (depth -5) comes first although it
    // was made second; by object, in order of making.
    CInstance* high = room->CreateInstanceAtDepth(10, 0, 10, box);
    CInstance* low = room->CreateInstanceAtDepth(-10, 0, -5, box);
    // Both instances are 10 away from the origin, so the order of the walk settles the tie. The
    // depth-ordered list gives low; the object's list, in making order, gives high.
    EXPECT_EQ(Command_InstanceNearest(0, 0, -3), low);
    EXPECT_EQ(Command_InstanceNearest(0, 0, box), high);
    EXPECT_EQ(Command_InstanceFurthest(0, 0, -3), low);
    EXPECT_EQ(Command_InstanceFurthest(0, 0, box), high);
    // From (9, 0), high is 1 away and low is 19 away.
    EXPECT_EQ(Command_InstanceNearest(9, 0, -3), high);
    // Unlike the collision queries, an instance id finds nothing here.
    EXPECT_EQ(Command_InstanceNearest(0, 0, high->i_id), nullptr) << "ids give none";
    EXPECT_EQ(Command_InstanceNearest(0, 0, wall), nullptr) << "no instances";
    high->i_marked = true;
    // high is marked now, so it is skipped and low is the nearest.
    EXPECT_EQ(Command_InstanceNearest(9, 0, -3), low);
    low->i_marked = true;
    // Both earlier instances are marked, so this wall is the only candidate, at distance zero from
    // the point.
    CInstance* only = Make(wall, 3, 4);
    EXPECT_EQ(Command_InstanceFurthest(3, 4, wall), only) << "distance 0 is further than -1";
}

TEST_P(Commands, InstanceNumber)
{
    int parent = AddType("obj_parent");
    int child = BoxType("obj_child");
    ASSERT_TRUE(Object_SetParent(child, parent));
    CInstance* a = Make(box);
    Make(child);
    Make(child)->i_marked = true;
    // Only a and the unmarked child count here; the marked child is left out.
    EXPECT_EQ(Command_InstanceNumber(-3), 2);
    EXPECT_EQ(Command_InstanceNumber(parent), 1) << "descendants count";
    EXPECT_EQ(Command_InstanceNumber(child), 1);
    EXPECT_EQ(Command_InstanceNumber(a->i_id), 1);
    // Neither number names an existing object or instance in this world.
    EXPECT_EQ(Command_InstanceNumber(123456), 0);
    EXPECT_EQ(Command_InstanceNumber(999), 0);

    // Changed into exactly the object in this stage: counted at once; a
    // change from a descendant into its parent is counted once.
    Command_ChangeInstance(a, child, false);
    EXPECT_EQ(Command_InstanceNumber(child), 2);
    CInstance* c = Make(child);
    Command_ChangeInstance(c, parent, false);
    // c is made as a child and then changed into its parent. The parent's count includes it only
    // once, next to the first child.
    EXPECT_EQ(Command_InstanceNumber(parent), 2) << "the child made and changed, and the first child";
    // Once the lists are updated, child holds the first child and a, and parent holds those two
    // plus c.
    UpdateActiveLists();
    EXPECT_EQ(Command_InstanceNumber(child), 2);
    EXPECT_EQ(Command_InstanceNumber(parent), 3);
}

TEST_P(Commands, MoveContactAndOutside)
{
    CInstance* self = Make(box, 0, 0);
    EXPECT_FALSE(Command_MoveContact(self, 0, 0, false));
    // No solid is in the way, so a maximum of 0 moves self 1000 pixels along direction 0.
    EXPECT_EQ(self->i_x, 1000.0f) << "max distance 0 moves at most 1000 pixels";
    self->SetPosition(0, 0);
    Make(wall, 100, 0);
    EXPECT_FALSE(Command_MoveContact(self, 0, -1, false));
    // At x 84, self's box spans 84..99 and touches the wall starting at 100.
    EXPECT_EQ(self->i_x, 84.0f) << "stops touching the wall";
    // Self is already against the wall, so there is no room to move.
    EXPECT_FALSE(Command_MoveContact(self, 0, 50, false));
    EXPECT_EQ(self->i_x, 84.0f);
    self->SetPosition(0, 0);
    EXPECT_FALSE(Command_MoveContact(self, 0, 10, false));
    EXPECT_EQ(self->i_x, 10.0f) << "at most the rounded distance";

    self->SetPosition(95, 0);
    // At x 95, self overlaps the wall at 100..115, so the command reports contact and leaves self
    // where it is.
    EXPECT_TRUE(Command_MoveContact(self, 0, 0, false)) << "not free where it stands: no move";
    EXPECT_EQ(self->i_x, 95.0f);
    // Moving along direction 180 heads left until the box is free, which first happens at 84.
    EXPECT_TRUE(Command_MoveOutside(self, 180, 0, false));
    EXPECT_EQ(self->i_x, 84.0f);
    self->SetPosition(100, 0);
    // Five one-pixel steps from 100 end at 95, which still overlaps the wall.
    EXPECT_FALSE(Command_MoveOutside(self, 180, 5, false)) << "five steps are not enough";
    EXPECT_EQ(self->i_x, 95.0f);
    // Moving up, the box spans -16..-1 at y -16 and clears the wall's top at 0.
    EXPECT_TRUE(Command_MoveOutside(self, 90, 0, false)) << "up, out through the top";
    EXPECT_EQ(self->i_y, -16.0f);
}

TEST_P(Commands, SimpleBounce)
{
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> walls;
        float hspeed, vspeed;
    };
    // Self at (0, 0) moving by (4, 4); 16-pixel boxes.
    const Case cases[] = {
        {"wall to the right", {{18, -16}, {18, 0}, {18, 16}}, -4, 4},
        {"floor below", {{-16, 18}, {0, 18}, {16, 18}}, 4, -4},
        {"outer corner", {{18, 18}}, -4, -4},
        {"inner corner", {{18, 0}, {0, 18}, {18, 18}}, -4, -4},
        {"open space", {}, 4, 4},
    };
    // Each case marks and deletes self and its walls afterwards, so the next case starts in an
    // empty room.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* self = Make(box, 0, 0);
        std::vector<CInstance*> made;
        // Self's next box, moved by (4, 4), spans 4..19 on each axis. A wall at 18 on either axis
        // therefore blocks that direction.
        for (auto [x, y] : c.walls) made.push_back(Make(wall, x, y));
        self->SetHspeed(4);
        self->SetVspeed(4);
        Command_MoveBounce(self, false, false);
        EXPECT_EQ(self->i_hspeed, c.hspeed);
        EXPECT_EQ(self->i_vspeed, c.vspeed);
        self->i_marked = true;
        for (CInstance* w : made) w->i_marked = true;
        DeleteMarkedInstances(room);
    }

    // Stuck in a wall: back to the previous position first.
    CInstance* self = Make(box, 0, 0);
    Make(wall, 18, 0);
    // At x 8, self spans 8..23 and overlaps the wall at 18. The bounce first returns self to
    // xprevious 0 and then reverses hspeed.
    self->i_xprevious = 0;
    self->SetPosition(8, 0);
    self->SetHspeed(4);
    Command_MoveBounce(self, false, false);
    EXPECT_EQ(self->i_x, 0.0f);
    EXPECT_EQ(self->i_hspeed, -4.0f);
    // Against all instances a non-solid one bounces too.
    CInstance* ball = Make(box, 200, 0);
    Make(box, 218, 0);
    ball->SetHspeed(4);
    // The ball's next box, 204..219, meets the non-solid box at 218. With the last argument false
    // only solids count, so the speed is kept; with it true the ball bounces.
    Command_MoveBounce(ball, false, false);
    EXPECT_EQ(ball->i_hspeed, 4.0f);
    Command_MoveBounce(ball, false, true);
    EXPECT_EQ(ball->i_hspeed, -4.0f);
}

TEST_P(Commands, AdvancedBounce)
{
    CInstance* self = Make(box, 0, 0);
    self->SetDirection(0);
    self->SetSpeed(4);
    Command_MoveBounce(self, true, false);
    EXPECT_FLOAT_EQ(self->i_direction, 0.0f) << "nothing in the way: unchanged";
    // A wall on the right blocks the test points from -50 to 50 degrees, so
    // the free directions found are -60 and 60: the new direction is
    // 180 - 0 + (-60) + 60.
    Make(wall, 18, -100)->SetImageScaleY(20);
    Command_MoveBounce(self, true, false);
    EXPECT_NEAR(self->i_direction, 180.0f, 1e-3);
}

TEST_P(Commands, SnapTowardsAndWrap)
{
    CInstance* self = Make(box, 5, 15);
    Command_MoveSnap(self, 10, 10);
    EXPECT_EQ(self->i_x, 0.0f) << "5 / 10 = 0.5 goes to the even 0";
    EXPECT_EQ(self->i_y, 20.0f) << "15 / 10 = 1.5 goes to the even 2";
    self->SetPosition(17, 3);
    // A grid of zero or less on an axis leaves that coordinate unchanged.
    Command_MoveSnap(self, 0, -4);
    EXPECT_EQ(self->i_x, 17.0f);
    EXPECT_EQ(self->i_y, 3.0f);
    // 17 / 4 = 4.25 rounds to 4, which puts x at 16.
    Command_MoveSnap(self, 4, 0);
    EXPECT_EQ(self->i_x, 16.0f);

    self->SetPosition(0, 0);
    // The target is 50 away, a 30-40-50 triangle, so speed 10 splits into 6 and 8.
    Command_MoveTowardsPoint(self, 30, 40, 10);
    EXPECT_FLOAT_EQ(self->i_hspeed, 6.0f);
    EXPECT_FLOAT_EQ(self->i_vspeed, 8.0f);
    EXPECT_FLOAT_EQ(self->i_speed, 10.0f);

    room->m_width = 200;
    room->m_height = 100;
    self->SetPosition(-3, 50);
    self->SetHspeed(-2);
    self->SetVspeed(0);
    self->Wrap(true, true);
    EXPECT_EQ(self->i_x, 213.0f) << "x + sprite width + room width";
    self->SetHspeed(2);
    self->Wrap(true, false);
    // At 213 and moving right, x is past the 200-wide room. It wraps to 213 - 200 - 16 = -3.
    EXPECT_EQ(self->i_x, -3.0f);
    self->SetPosition(50, 120);
    self->SetVspeed(1);
    self->Wrap(false, true);
    // Moving down at y 120, past the 100-high room, y wraps to 120 - 100 - 16 = 4.
    EXPECT_EQ(self->i_y, 4.0f);
}

// --- Creation, destruction, change -------------------------------------------------------------

using CommandsCreate = RunWorld;

TEST_F(CommandsCreate, CreateRunsTheCreateEventAtOnce)
{
    int outer = AddType("obj_outer");
    int inner = AddType("obj_inner");
    On(outer, EVENT_CREATE, 0);
    On(inner, EVENT_CREATE, 0);
    std::vector<std::string> order;
    CInstance* made = nullptr;
    // The inner Create event runs inside the nested Command_CreateInstance call, before the outer
    // event continues.
    Hook(outer, EVENT_CREATE, 0, [&](CInstance*, CInstance*) {
        order.push_back("outer");
        made = Command_CreateInstance(inner, 5, 6);
        order.push_back("outer continues");
    });
    Hook(inner, EVENT_CREATE, 0, [&](CInstance*, CInstance*) { order.push_back("inner"); });
    CInstance* inst = Command_CreateInstance(outer, 1, 2);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner", "outer continues"}));
    EXPECT_TRUE(inst->i_created);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->i_created);
    EXPECT_EQ(made->i_x, 5.0f);
    EXPECT_EQ(InstanceIdMap.Find(made->i_id), made);

    CInstance* deep = Command_CreateInstanceDepth(inner, 0, 0, -50);
    // Depth -50 is the lowest here, so the new instance heads the depth-ordered active list.
    EXPECT_EQ(room->m_Active.first, deep);
    EXPECT_EQ(deep->i_depth, -50.0f);

    // Capture collects what the call prints. Each failing creation returns null and prints its
    // message.
    std::string text = Capture([&] { EXPECT_EQ(Command_CreateInstance(99, 0, 0), nullptr); });
    EXPECT_TRUE(Contains(text, "Creating instance for non-existing object: 99")) << text;
    text = Capture([&] { EXPECT_EQ(Command_CreateInstanceLayer(inner, 0, 0, 12345), nullptr); });
    EXPECT_TRUE(Contains(text, "Specified layer does not exist\n")) << text;
    text = Capture([&] { EXPECT_EQ(Command_CreateInstanceLayerName(inner, 0, 0, "nowhere"), nullptr); });
    EXPECT_TRUE(Contains(text, "Specified layer does not exist\n")) << text;
}

TEST_F(CommandsCreate, DestroyRaisesTheDestroyEventOnce)
{
    int a = AddType("obj_a");
    On(a, EVENT_DESTROY, 0);
    CInstance* inst = Make(a);
    // Destroying itself again from inside its Destroy event does nothing.
    Hook(a, EVENT_DESTROY, 0, [](CInstance* self, CInstance*) { Command_DestroyInstance(self); });
    // The counter is reset so the check below counts only this destruction.
    g_InstancesDestroyed = 0;
    Command_DestroyInstance(inst);
    // The second call finds the instance already destroyed and raises no second Destroy event.
    Command_DestroyInstance(inst);
    EXPECT_EQ(g_recorder.Count(EVENT_DESTROY), 1);
    EXPECT_TRUE(inst->i_marked);
    EXPECT_TRUE(inst->i_destroyed);
    EXPECT_EQ(g_InstancesDestroyed, 1);
    EXPECT_EQ(room->m_Active.first, inst) << "listed until the deletion pass";
    DeleteMarkedInstances(room);
    EXPECT_EQ(room->m_Active.count, 0);
}

TEST_F(CommandsCreate, ChangeAndPositionCommands)
{
    int a = BoxType("obj_a");
    int b = BoxType("obj_b");
    On(a, EVENT_DESTROY, 0);
    On(b, EVENT_CREATE, 0);
    CInstance* inst = Make(a, 0, 0);
    Command_ChangeInstance(inst, b, false);
    EXPECT_EQ(inst->i_objindex, b);
    EXPECT_TRUE(g_recorder.events.empty()) << "no events without asking";
    Command_ChangeInstance(inst, a, true);
    Command_ChangeInstance(inst, a, true);  // the same object: nothing
    Command_ChangeInstance(inst, b, true);
    // The inst is b, and changing it into a raises nothing, since b has no Destroy handler and a
    // has no Create handler. Changing it into a again does nothing. Changing it back into b raises
    // a's Destroy and then b's Create.
    ASSERT_EQ(g_recorder.events.size(), 2u);
    EXPECT_EQ(g_recorder.events[0].type, EVENT_DESTROY);
    EXPECT_EQ(g_recorder.events[1].type, EVENT_CREATE);
    std::string text = Capture([&] { Command_ChangeInstance(inst, 55, true); });
    EXPECT_TRUE(Contains(text, "Asking to change into non-existing object: 55")) << text;
    UpdateActiveLists();

    CInstance* far = Make(a, 100, 100);
    g_recorder.events.clear();
    // Only inst's box (0..15) holds the point (4, 4), so far, already an a, is untouched while
    // inst becomes an a.
    Command_PositionChange(4, 4, a, false);
    EXPECT_EQ(inst->i_objindex, a);
    EXPECT_EQ(far->i_objindex, a);
    // Destroying at the point marks inst and runs a's Destroy event, but leaves far alone.
    Command_PositionDestroy(4, 4);
    EXPECT_TRUE(inst->i_marked);
    EXPECT_FALSE(far->i_marked);
    EXPECT_EQ(g_recorder.Count(EVENT_DESTROY), 1);

    text = Capture([&] { Command_SetSprite(far, 999); });
    EXPECT_TRUE(Contains(text, "Setting instance to non-existing sprite: 999")) << text;
    // This adds a 4-by-4 single-frame sprite, so the set below has a real sprite index to use.
    int sprite = SpriteFixtures::AddSolid("spr_other", 4, 4, 0, 0, tagQKRECT{0, 0, 3, 3}, 1, false);
    Command_SetSprite(far, sprite);
    EXPECT_EQ(far->i_spriteindex, sprite);
    text = Capture([] { Command_ScreenSave(""); });
    EXPECT_TRUE(Contains(text, "Trying to save screen to empty image file name.")) << text;
}

// --- Rooms and the game ---------------------------------------------------------------------------

class RoomCommands : public RunWorld {
protected:
    void SetUp() override
    {
        RunWorld::SetUp();
        for (int i = 0; i < 3; ++i) Room_Add();
        // This builds the room order 2, 0, 1, with each entry written as four little-endian bytes.
        for (uint32_t v : {2u, 0u, 1u})
            for (int i = 0; i < 4; ++i) order.push_back(uint8_t(v >> (8 * i)));
        Room_LoadOrder(order.data(), 3);
    }
    void TearDown() override
    {
        // Room_FreeTable also clears the current room, so the room that was current is put back
        // before RunWorld::TearDown runs.
        CRoom* current = room;
        Room_FreeTable();
        SetCurrentRoom(current, 0);
        RunWorld::TearDown();
    }
    std::vector<uint8_t> order;
};

TEST_F(RoomCommands, RequestsAndTheirFailures)
{
    struct Case {
        const char* name;
        int32_t current;
        std::function<void()> command;
        int32_t newRoom;
        const char* message;  // fatal, or null
    };
    // Current_Room is a room number, and its place is looked up in the order 2, 0, 1. For example,
    // next from room 2 (first in the order) gives 0, while next from room 1 (last) is fatal.
    const Case cases[] = {
        {"goto", 0, [] { Command_RoomGoto(1); }, 1, nullptr},
        {"goto missing", 0, [] { Command_RoomGoto(5); }, -400, "Unexisting room number: 5"},
        {"next", 2, [] { Command_RoomGotoNext(); }, 0, nullptr},
        {"next at the last", 1, [] { Command_RoomGotoNext(); }, -400, "Moving to next room after the last room."},
        {"previous", 1, [] { Command_RoomGotoPrevious(); }, 0, nullptr},
        {"previous at the first", 2, [] { Command_RoomGotoPrevious(); }, -400,
         "Moving to previous room before the first room."},
        {"restart", 2, [] { Command_RoomRestart(); }, 2, nullptr},
        {"end", 2, [] { Command_EndGame(); }, -100, nullptr},
        {"restart game", 2, [] { Command_RestartGame(); }, -200, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Current_Room = c.current;
        New_Room = ROOM_CHANGE_NONE;
        // The transition kind is set to 7, so a successful room change can be seen resetting it to
        // 0.
        g_TransitionKind = 7;
        testing::internal::CaptureStdout();
        c.command();
        std::string text = testing::internal::GetCapturedStdout();
        EXPECT_EQ(New_Room, c.newRoom);
        if (c.message) {
            EXPECT_TRUE(Contains(text, "FATAL ")) << text;
            EXPECT_TRUE(Contains(text, c.message)) << text;
        } else {
            EXPECT_EQ(text, "");
            // Only cases whose new room is zero or more check the transition reset.
            if (c.newRoom >= 0) {
                EXPECT_EQ(g_TransitionKind, 0);
            }
        }
        // The error flag is cleared after each case, so one fatal case does not affect the next.
        g_ErrorEnding = false;
    }
    // No room change is left pending for the tests that follow.
    New_Room = ROOM_CHANGE_NONE;
}

}  // namespace
