// Object types read from the OBJT chunk of game data made by the game data
// writer, for each record layout; the object table; parent chains.

#include <gtest/gtest.h>

#include <cstring>

#include "Files/Code/Code_Main.h"
#include "tests/Files/Object/instance_test_support.h"
#include "tools/gamedata/Writer.h"

namespace {

// Tests of Object_LoadAll on OBJT chunks built with the game data writer. Load writes the game and
// finds the OBJT chunk in the layout. It can let a callback damage the bytes, passing it the
// chunk's payload offset. It then sets g_ObjectFormatVersion from the header so records are read
// in that version's layout, and loads the chunk with a span over the file. GameWithCode adds two
// code entries whose indexes, kept in create and step, the objects' handlers refer to. TearDown
// puts back version 14 and a clear sprite marker, since the tests change both globals.
class ObjectLoad : public InstanceWorld {
protected:
    void TearDown() override
    {
        g_ObjectFormatVersion = 14;
        g_ObjectSpriteMarker = false;
        InstanceWorld::TearDown();
    }

    // Writes the game, then loads its OBJT chunk with the header's version.
    bool Load(gdw::Game& game, const std::function<void(gdw::Bytes&, uint32_t payload)>& damage = nullptr)
    {
        // out is a member, so tests can read its layout and bytes after Load returns.
        out = gdw::Write(game);
        const gdw::ChunkInfo* c = out.layout.Find("OBJT");
        EXPECT_NE(c, nullptr);
        // Without an OBJT chunk there is nothing to load.
        if (!c) return false;
        // The damage is applied before the span is taken, so the load sees it.
        if (damage) damage(out.bytes, c->payload);
        g_ObjectFormatVersion = game.header.version;
        // The span covers the whole written file, while the first two arguments cover only the
        // chunk.
        GameDataSpan span{out.bytes.data(), out.bytes.size()};
        return Object_LoadAll(out.bytes.data() + c->payload, c->size, span);
    }

    gdw::Game GameWithCode()
    {
        gdw::Game game;
        // Each code name carries the object, event and subtype it belongs to.
        create = game.AddCode("qvl_Object_obj_a_Create_0");
        step = game.AddCode("qvl_Object_obj_a_Step_0");
        return game;
    }

    gdw::Output out;
    // These stay -1 until GameWithCode sets them.
    int create = -1, step = -1;
};

gdw::Object PhysicsObject()
{
    gdw::Object o("obj_body");
    o.physics.uses = true;
    o.physics.sensor = true;
    o.physics.shape = 2;
    o.physics.density = 0.75f;
    o.physics.restitution = 0.25f;
    o.physics.group = -3;
    o.physics.linearDamping = 0.5f;
    o.physics.angularDamping = 0.125f;
    o.physics.friction = 0.625f;
    o.physics.awake = false;
    o.physics.kinematic = true;
    o.physics.points = {{1, 2}, {3, 4}, {5, 6}};
    return o;
}

TEST_F(ObjectLoad, RecordFieldsAndEventsLoad)
{
    gdw::Game game = GameWithCode();
    gdw::Object a("obj_a");
    a.sprite = 7;
    a.visible = false;
    a.solid = true;
    a.depth = -20;
    a.persistent = true;
    a.mask = 9;
    // On returns the object, so calls chain; collision subtype 1 names obj_b.
    a.On(gdw::kEvCreate, 0, create).On(gdw::kEvStep, 2, step).On(gdw::kEvCollision, 1, step);
    game.AddObject(a);
    gdw::Object b("obj_b");
    b.parent = 0;
    game.AddObject(b);
    ASSERT_TRUE(Load(game));
    EXPECT_EQ(Object_GetCount(), 2);
    CObjectType* t = Object_Get(0);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->m_pName, "obj_a");
    EXPECT_EQ(t->m_spriteIndex, 7);
    EXPECT_EQ(t->m_maskIndex, 9);
    EXPECT_EQ(t->m_depth, -20);
    // visible false adds no flag; solid and persistent add theirs, and OBJECT_FLAG_COLLISIONS is
    // expected as well.
    EXPECT_EQ(t->m_flags, OBJECT_FLAG_SOLID | OBJECT_FLAG_PERSISTENT | OBJECT_FLAG_COLLISIONS);
    // The step table reaches subtype 2, so it holds 3 entries, with entries 0 and 1 null.
    ASSERT_EQ(t->m_events[EVENT_STEP].count, 3);
    EXPECT_EQ(t->m_events[EVENT_STEP].events[0], nullptr);
    ASSERT_NE(t->m_events[EVENT_STEP].events[2], nullptr);
    ASSERT_NE(t->m_events[EVENT_STEP].events[2]->m_pCode, nullptr);
    EXPECT_EQ(t->m_events[EVENT_STEP].events[2]->m_pCode->m_index, step);
    EXPECT_TRUE(t->m_events[EVENT_CREATE].events[0]->Present());
    // b's parent index 0 is resolved to a pointer to the loaded type.
    EXPECT_EQ(Object_Get(1)->m_pParent, t);
    EXPECT_EQ(Object_Find("obj_b"), 1);
    EXPECT_EQ(Object_Find("obj_c"), -1);

    // Object_Prepare prints one line for each type.
    std::string printed = Capture([] { EXPECT_TRUE(Object_Prepare()); });
    EXPECT_EQ(printed, "Preparing 2 objects:\n\tObjects 0: obj_a\n\tObjects 1: obj_b\n");
}

TEST_F(ObjectLoad, PhysicsBlockByFormatVersion)
{
    struct Case {
        int version;
        bool physics;
        float friction;
        bool awake;
        bool kinematic;
        uint32_t pointsAt;  // offset of the points in the record, 0 for none
    };
    // Version 5 has no physics block. Versions 6 to 8 add it, but leave friction, awake and
    // kinematic at 0.2, true and false. From version 9 those three are read too, and the points
    // start 80 - 68 = 12 bytes later.
    const Case cases[] = {
        {5, false, 0.2f, true, false, 0},
        {6, true, 0.2f, true, false, 68},
        {8, true, 0.2f, true, false, 68},
        {9, true, 0.625f, false, true, 80},
        {14, true, 0.625f, false, true, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        gdw::Game game = GameWithCode();
        game.header.version = uint8_t(c.version);
        gdw::Object o = PhysicsObject();
        o.On(gdw::kEvStep, 0, step);
        game.AddObject(o);
        ASSERT_TRUE(Load(game));
        CObjectType* t = Object_Get(0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->m_usesPhysics, c.physics);
        EXPECT_FLOAT_EQ(t->m_friction, c.friction);
        EXPECT_EQ(t->m_awake, c.awake);
        EXPECT_EQ(t->m_kinematic, c.kinematic);
        // The event table follows the points at the offset of the version.
        ASSERT_NE(Object_FindEvent(t, EVENT_STEP, 0), nullptr);
        if (!c.physics) {
            EXPECT_EQ(t->m_pointCount, 0);
            continue;
        }
        EXPECT_TRUE(t->m_sensor);
        EXPECT_EQ(t->m_shape, 2);
        EXPECT_FLOAT_EQ(t->m_density, 0.75f);
        EXPECT_FLOAT_EQ(t->m_restitution, 0.25f);
        EXPECT_EQ(t->m_group, -3);
        EXPECT_FLOAT_EQ(t->m_linearDamping, 0.5f);
        EXPECT_FLOAT_EQ(t->m_angularDamping, 0.125f);
        ASSERT_EQ(t->m_pointCount, 3);
        EXPECT_FLOAT_EQ(t->m_pPoints[2].x, 5);
        EXPECT_FLOAT_EQ(t->m_pPoints[2].y, 6);
        uint32_t record = out.layout.Symbol("OBJT[0]");
        // The first point's x value, 1.0, must sit at the case's offset in the record the writer
        // produced.
        EXPECT_FLOAT_EQ(gdw::ReadF32(out.bytes, record + c.pointsAt), 1.0f);
        // Clears the table before the next version is loaded.
        Object_FreeAll();
    }
}

TEST_F(ObjectLoad, SpriteWordMarker)
{
    gdw::Game game = GameWithCode();
    gdw::Object marked("obj_marked");
    // 0x80000003 has the top bit set and bits 28..30 clear, so it loads as sprite 3 and raises the
    // marker.
    marked.sprite = int32_t(0x80000003u);
    game.AddObject(marked);
    gdw::Object none("obj_none");
    none.sprite = -1;
    game.AddObject(none);
    // The marker is cleared before each load, so the flag shows only what that load found.
    g_ObjectSpriteMarker = false;
    ASSERT_TRUE(Load(game));
    EXPECT_EQ(Object_Get(0)->m_spriteIndex, 3);
    EXPECT_EQ(Object_Get(1)->m_spriteIndex, -1);
    EXPECT_TRUE(g_ObjectSpriteMarker);

    gdw::Game plain = GameWithCode();
    plain.AddObject(none);
    g_ObjectSpriteMarker = false;
    ASSERT_TRUE(Load(plain));
    EXPECT_FALSE(g_ObjectSpriteMarker) << "-1 has bits 28..30 set: no marker";
}

TEST_F(ObjectLoad, MissingRecordsAndParents)
{
    gdw::Game game = GameWithCode();
    for (int i = 0; i < 7; ++i) {
        if (i == 5) {
            // Record 5 is written as missing, which keeps the later records at their own indexes.
            game.objects.emplace_back(std::nullopt);
            continue;
        }
        gdw::Object o("obj_" + std::to_string(i));
        if (i == 6) o.parent = 5;  // names no loaded type
        game.AddObject(o);
    }
    ASSERT_TRUE(Load(game));
    EXPECT_EQ(Object_GetCount(), 7);
    EXPECT_FALSE(Object_Exists(5));
    EXPECT_STREQ(Object_GetName(5), "<undefined>");
    ASSERT_TRUE(Object_Exists(6));
    EXPECT_STREQ(Object_GetName(6), "obj_6");
    // Type 6 keeps parent index 5 but gets no parent pointer, so it descends from nothing.
    EXPECT_EQ(Object_Get(6)->m_parent, 5);
    EXPECT_EQ(Object_Get(6)->m_pParent, nullptr);
    EXPECT_FALSE(Object_Get(6)->IsDescendantOf(5));

    // New types take the count as index, even after the last was deleted.
    EXPECT_EQ(Object_Add(), 7);
    EXPECT_STREQ(Object_GetName(7), "__newobject7");
    EXPECT_TRUE(Object_Delete(7));
    // After 7 is deleted the count is still 8, so the next index is 8, not 7.
    EXPECT_EQ(Object_Add(), 8);
    EXPECT_STREQ(Object_GetName(8), "__newobject8");

    // Instances of a deleted type are left without one.
    CInstance* orphan = Make(8);
    EXPECT_TRUE(Object_Delete(8));
    EXPECT_EQ(orphan->i_object, nullptr);
    EXPECT_EQ(orphan->i_listed_object, nullptr);
    // The orphan can be given type 0, and the list update then files it under that type.
    orphan->SetObjectIndex(0);
    UpdateActiveLists();
    EXPECT_EQ(Object_Get(0)->m_instances.count, 1);
}

TEST_F(ObjectLoad, ParentCyclesAreRefused)
{
    gdw::Game game = GameWithCode();
    for (int i = 0; i < 3; ++i) {
        gdw::Object o("obj_" + std::to_string(i));
        o.parent = (i + 1) % 3;  // 0 -> 1 -> 2 -> 0
        game.AddObject(o);
    }
    // The cycle fails the whole load, and no type remains in the table.
    std::string printed = Capture([&] { EXPECT_FALSE(Load(game)); });
    EXPECT_NE(printed.find("is its own ancestor"), std::string::npos) << printed;
    EXPECT_EQ(Object_GetCount(), 0);
    EXPECT_FALSE(Object_Exists(0));

    gdw::Game self = GameWithCode();
    gdw::Object o("obj_self");
    // A type that is its own parent is refused as well.
    o.parent = 0;
    self.AddObject(o);
    Capture([&] { EXPECT_FALSE(Load(self)); });

    // Setting a parent at run time: a cycle is refused, the old parent kept.
    int a = AddType("obj_a");
    int b = AddType("obj_b", a);
    int c = AddType("obj_c", b);
    // c descends from a through b, so putting a under c would close a loop.
    printed = Capture([&] { EXPECT_FALSE(Object_SetParent(a, c)); });
    EXPECT_NE(printed.find("cannot be a descendant of itself"), std::string::npos) << printed;
    EXPECT_FALSE(Object_SetParent(a, a));
    EXPECT_EQ(Object_Get(a)->m_parent, -1);
    EXPECT_TRUE(Object_Get(c)->IsDescendantOf(a));
    EXPECT_FALSE(Object_Get(a)->IsDescendantOf(c));
    // Once c is detached from b, a can take c as its parent.
    EXPECT_TRUE(Object_SetParent(c, -1));
    EXPECT_TRUE(Object_SetParent(a, c));
}

TEST_F(ObjectLoad, EventTableBeyondTwelveTypesOrSubtypesFailsTheLoad)
{
    gdw::Game game = GameWithCode();
    gdw::Object wide("obj_wide");
    // Thirteen event types is one more than the twelve allowed.
    wide.events.resize(13);
    game.AddObject(wide);
    std::string printed = Capture([&] { EXPECT_FALSE(Load(game)); });
    EXPECT_NE(printed.find("bad event type count (13)"), std::string::npos) << printed;
    EXPECT_EQ(Object_GetCount(), 0);

    struct Case {
        uint32_t type;
        uint32_t subtype;
        bool ok;
    };
    // Keyboard subtypes stop at 255. Other events refuse 0x7FFFFFFF and 0xFFFFFFFF, which is -1 as
    // signed. A collision subtype names a type, so with only obj_x and obj_y just 0 and 1 are
    // valid.
    const Case cases[] = {
        {gdw::kEvKeyboard, 255, true},       {gdw::kEvKeyboard, 256, false},
        {gdw::kEvOther, 0x7FFFFFFF, false},  {gdw::kEvOther, 0xFFFFFFFF, false},
        {gdw::kEvCollision, 1, true},        {gdw::kEvCollision, 2, false},  // two types
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype);
        gdw::Game g = GameWithCode();
        g.AddObject(gdw::Object("obj_x").On(c.type, c.subtype, step));
        g.AddObject(gdw::Object("obj_y"));
        printed = Capture([&] { EXPECT_EQ(Load(g), c.ok); });
        if (!c.ok) {
            EXPECT_NE(printed.find("event subtype out of range"), std::string::npos) << printed;
        }
    }
}

// What a loaded table must be, whatever bytes it came from: every type sits
// at its own index with a name, its parent link agrees with its parent index
// and its chain ends, its handlers are present records, its physics points
// are there when counted.
void ExpectValidObjectTable()
{
    int32_t count = Object_GetCount();
    ASSERT_GE(count, 0);
    // A damaged count larger than this fails here instead of walking a huge table.
    ASSERT_LE(count, 100000);
    for (int32_t i = 0; i < count; ++i) {
        CObjectType* t = Object_Get(i);
        if (!t) continue;
        SCOPED_TRACE(i);
        EXPECT_EQ(t->m_index, i);
        EXPECT_NE(t->m_pName, nullptr);
        // Parent indexes outside 0..99999 are not looked up, and they must leave no parent
        // pointer.
        CObjectType* parent = t->m_parent >= 0 && t->m_parent <= 99999 ? Object_Get(t->m_parent) : nullptr;
        EXPECT_EQ(t->m_pParent, parent);
        int steps = 0;
        // The walk is capped at count+1 steps, so a cycle stops there and fails the next check
        // instead of looping forever.
        for (CObjectType* p = t->m_pParent; p && steps <= count; p = p->m_pParent) ++steps;
        EXPECT_LE(steps, count) << "the parent chain ends";
        for (const ObjectEventTable& table : t->m_events) {
            ASSERT_GE(table.count, 0);
            if (table.count > 0) {
                ASSERT_NE(table.events, nullptr);
            }
            for (int32_t s = 0; s < table.count; ++s) {
                if (table.events[s]) {
                    EXPECT_TRUE(table.events[s]->Present());
                }
            }
        }
        ASSERT_GE(t->m_pointCount, 0);
        if (t->m_pointCount > 0) {
            EXPECT_NE(t->m_pPoints, nullptr);
        }
    }
}

// A failed load leaves an empty table and says why on the console.
void ExpectFailedLoad(const std::string& printed)
{
    EXPECT_EQ(Object_GetCount(), 0);
    // Object_Get(0) must be null, so no type from a half-read chunk remains.
    EXPECT_EQ(Object_Get(0), nullptr);
    EXPECT_NE(printed.find("Object_LoadAll: "), std::string::npos) << printed;
}

TEST_F(ObjectLoad, DamagedChunksFailCleanly)
{
    gdw::Game game = GameWithCode();
    game.AddObject(PhysicsObject().On(gdw::kEvStep, 0, step).On(gdw::kEvDraw, 0, create));
    game.AddObject(gdw::Object("obj_two").On(gdw::kEvCreate, 0, create));
    out = gdw::Write(game);
    const gdw::ChunkInfo* c = out.layout.Find("OBJT");
    ASSERT_NE(c, nullptr);
    // Every prefix of the file that cuts into the object chunk or its
    // records: none loads.
    for (size_t end = c->payload; end < c->payload + c->size; ++end) {
        SCOPED_TRACE(end - c->payload);
        GameDataSpan span{out.bytes.data(), end};
        size_t size = end - c->payload;
        bool loaded = true;
        std::string printed = Capture([&] { loaded = Object_LoadAll(out.bytes.data() + c->payload, size, span); });
        EXPECT_FALSE(loaded);
        ExpectFailedLoad(printed);
    }
    // Each word of the chunk replaced by large and negative values: a valid
    // table or a clean failure.
    int loadedCount = 0, failedCount = 0;
    // Damages each 4-byte word of the chunk in turn, each time on a fresh copy of the bytes.
    for (uint32_t at = c->payload; at + 4 <= c->payload + c->size; at += 4) {
        // The values are all ones (-1 as signed), one close to the signed maximum, and 0x00100000.
        for (uint32_t value : {0xFFFFFFFFu, 0x7FFFFFF0u, 0x00100000u}) {
            SCOPED_TRACE(testing::Message() << "word " << (at - c->payload) / 4 << " = " << value);
            gdw::Bytes bytes = out.bytes;
            memcpy(bytes.data() + at, &value, 4);
            GameDataSpan span{bytes.data(), bytes.size()};
            bool loaded = false;
            std::string printed = Capture([&] { loaded = Object_LoadAll(bytes.data() + c->payload, c->size, span); });
            if (loaded) {
                ++loadedCount;
                ExpectValidObjectTable();
            } else {
                ++failedCount;
                ExpectFailedLoad(printed);
            }
        }
    }
    // Both outcomes must occur, so the damage reaches both fields the loader checks and fields it
    // takes as they are.
    EXPECT_GT(failedCount, 0) << "damage to counts and offsets is caught";
    EXPECT_GT(loadedCount, 0) << "damage to plain fields loads";
}

TEST_F(ObjectLoad, FamilyListsFollowParents)
{
    int p = AddType("obj_parent");
    int t = AddType("obj_child", p);
    CInstance* inst = Make(t);
    CObjectType* parent = Object_Get(p);
    CObjectType* child = Object_Get(t);
    // The child's own list and its family list hold the instance; the parent has no instance of
    // its own but holds it in its family list.
    EXPECT_EQ(child->m_instances.count, 1);
    EXPECT_EQ(child->m_familyInstances.count, 1);
    EXPECT_EQ(parent->m_instances.count, 0);
    ASSERT_EQ(parent->m_familyInstances.count, 1);
    EXPECT_EQ(parent->m_familyInstances.head->instance, inst);
    // Removing the instance from the child also removes it from the parent's family list and
    // clears i_listed_object.
    child->RemoveInstance(inst);
    EXPECT_EQ(child->m_instances.count, 0);
    EXPECT_EQ(parent->m_familyInstances.count, 0);
    EXPECT_EQ(inst->i_listed_object, nullptr);
}

}  // namespace
