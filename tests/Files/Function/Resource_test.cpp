// The resource built-ins: missing indexes, the sprite checks in their order,
// prefetching arrays, bounding boxes of instances marked after a sprite
// change, fonts, paths, timelines, object parents, rooms, assets and
// script_execute.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/BackgroundFixtures.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "game_test_support.h"
#include "support/TestGame.h"

namespace {

using GameTest::CallAs;
using GameTest::GResult;
using GameTest::RealAs;

// Calls with no self or other and returns the text. A result that is not a string, or has no
// buffer, gives a marker instead, so the comparison fails without dereferencing null.
std::string TextAs(const char* name, std::initializer_list<GameTest::GArg> args)
{
    GResult r = CallAs(nullptr, nullptr, name, args);
    if (r.Kind() != VALUE_STRING || !r.v.pRefString || !r.v.pRefString->m_pString) return "<not a string>";
    return r.v.pRefString->m_pString;
}

// Each test starts with only the resource built-ins registered. TearDown clears the tables those
// tests fill and resets the audio-engine flag that one test turns on.
class Resources : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        // Frees the function table before registering, so name lookups find the resource routines.
        Code_Function_Free();
        InitResourceFunctions();
    }
    void TearDown() override
    {
        Code_Function_Free();
        Background_FreeAll();
        Font_Init();
        Room_FreeTable();
        InstanceWorld::TearDown();
        g_GameOptions.newAudioEngine = false;
    }

    int Sprite(const char* name, int32_t kind = SPRITE_KIND_BITMAP)
    {
        // An 8 by 8 solid sprite with a box of 0 to 7 and two frames. The tests rely on a width of
        // 8 and a frame count of 2. The kind is overwritten afterwards.
        int index = SpriteFixtures::AddSolid(name, 8, 8, 0, 0, tagQKRECT{0, 0, 7, 7}, 2, false);
        Sprite_Get(index)->m_kind = kind;
        return index;
    }
};

TEST_F(Resources, SpriteQueriesOfMissingSlots)
{
    int s = Sprite("spr_a");
    int gone = Sprite("spr_gone");
    Sprite_Delete(gone);
    // An existing sprite answers normally, which sets the baseline for the missing cases.
    EXPECT_EQ(RealAs(nullptr, nullptr, "sprite_get_number", {s}), 2.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "sprite_get_width", {s}), 8.0);
    EXPECT_EQ(TextAs("sprite_get_name", {s}), "spr_a");
    // A deleted slot, an index past the table and -1 all read as -1 for every numeric query.
    for (const char* q : {"sprite_get_number", "sprite_get_xoffset", "sprite_get_bbox_right", "sprite_get_precise"})
        for (double index : {double(gone), 99.0, -1.0}) EXPECT_EQ(RealAs(nullptr, nullptr, q, {index}), -1.0) << q;
    EXPECT_EQ(TextAs("sprite_get_name", {gone}), "<undefined>");
    EXPECT_EQ(TextAs("sprite_name", {99}), "<undefined>");
    EXPECT_EQ(RealAs(nullptr, nullptr, "sprite_exists", {gone}), 0.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "sprite_delete", {gone}), -1.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "sprite_duplicate", {gone}), -1.0);
    // For an existing sprite and frame 0 this reads 0.
    EXPECT_EQ(RealAs(nullptr, nullptr, "sprite_get_tpe", {s, 0}), 0.0);
}

TEST_F(Resources, SpriteSettersMarkActiveAndDeactivatedUsers)
{
    int s = Sprite("spr_box");
    int type = AddType("obj_box");
    CInstance* active = Make(type);
    CInstance* asleep = Make(type);
    CInstance* other = Make(type);
    active->i_spriteindex = asleep->i_spriteindex = s;
    other->i_spriteindex = -1;
    // asleep is moved onto the deactivated list and flagged, so a setter that walked only the
    // active list would miss it.
    room->UnlinkActive(asleep);
    room->AppendDeactive(asleep);
    asleep->i_deactivated = true;
    // All flags are cleared first, so only the marking done by sprite_set_offset shows.
    active->i_bbox_dirty = asleep->i_bbox_dirty = other->i_bbox_dirty = false;
    CallAs(nullptr, nullptr, "sprite_set_offset", {s, 3, 4});
    EXPECT_EQ(Sprite_Get(s)->m_xorigin, 3);
    EXPECT_EQ(Sprite_Get(s)->m_yorigin, 4);
    EXPECT_TRUE(active->i_bbox_dirty);
    EXPECT_TRUE(asleep->i_bbox_dirty);
    // An instance with sprite -1 does not use the sprite and stays unmarked.
    EXPECT_FALSE(other->i_bbox_dirty);
    // A missing sprite changes nothing.
    active->i_bbox_dirty = false;
    // Sprite 99 is missing, so no instance is marked.
    CallAs(nullptr, nullptr, "sprite_set_offset", {99, 1, 1});
    EXPECT_FALSE(active->i_bbox_dirty);
}

TEST_F(Resources, AssignAndMergeCheckInOrder)
{
    int bitmap = Sprite("spr_bitmap");
    int vector = Sprite("spr_vector", SPRITE_KIND_VECTOR);
    int skeleton = Sprite("spr_skeleton", SPRITE_KIND_SKELETON);
    struct Case {
        int destination, source;
        const char* message;
    };
    // The checks run in a fixed order: existence first, then vector on the destination, then
    // vector on the source, then skeleton on each side. For example, a skeleton destination with a
    // vector source reports the vector source, because the vector tests come before any skeleton
    // test.
    const Case cases[] = {
        {bitmap, 99, "Cannot %s to or from non-existing sprite"},
        {vector, skeleton, "sprite_%s: not supported for vector sprites - destination sprite is a vector sprite"},
        {skeleton, vector, "sprite_%s: not supported for vector sprites - source sprite is a vector sprite"},
        {skeleton, skeleton,
         "sprite_%s: not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {bitmap, skeleton, "sprite_%s: not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    for (const char* verb : {"assign", "merge"})
        for (const Case& c : cases) {
            std::string name = std::string("sprite_") + verb;
            std::string out = Capture([&] { CallAs(nullptr, nullptr, name.c_str(), {c.destination, c.source}); });
            char expected[200];
            // Fills the message's %s with "assign" or "merge".
            snprintf(expected, sizeof expected, c.message, verb);
            EXPECT_NE(out.find(expected), std::string::npos) << out;
            int messages = 0;
            for (const char* m : {"Cannot", "not supported"})
                for (size_t at = out.find(m); at != std::string::npos; at = out.find(m, at + 1)) ++messages;
            // Counts every "Cannot" and "not supported" in the output. Exactly one means the first
            // failing check stops the call.
            EXPECT_EQ(messages, 1) << "one message only: " << out;
        }
    // Duplicating tells the kinds apart and leaves the result untouched.
    std::string out = Capture([&] {
        // The preset undefined result shows that the refused duplicate writes nothing to it.
        GResult r = CallAs(nullptr, nullptr, "sprite_duplicate", {skeleton}, RValue_MakeUndefined());
        EXPECT_EQ(r.Kind(), uint32_t(VALUE_UNDEFINED));
    });
    EXPECT_NE(out.find("sprite_duplicate: not supported for skeleton based sprites"), std::string::npos) << out;
    // Between two bitmap sprites the copy happens.
    int small = SpriteFixtures::AddSolid("spr_small", 4, 4, 0, 0, tagQKRECT{0, 0, 3, 3}, 1, false);
    // Assigning copies the size and frames, so the 4 by 4 one-frame sprite becomes 8 by 8 with two
    // frames.
    CallAs(nullptr, nullptr, "sprite_assign", {small, bitmap});
    EXPECT_EQ(Sprite_Get(small)->m_width, 8);
    EXPECT_EQ(Sprite_Get(small)->m_numFrames, 2);
}

TEST_F(Resources, PrefetchMultiReportsEachEntry)
{
    Sprite("spr_0");
    Sprite("spr_1");
    Sprite("spr_2");
    Sprite("spr_3");
    RValue array = RValue_MakeUndefined();
    // The array holds three entries: 3 is an existing sprite, "a" has the wrong type, and 99 is
    // missing.
    RValue values[3] = {RValue_MakeReal(3), RValue_MakeUndefined(), RValue_MakeReal(99)};
    RValue_InitString(&values[1], "a");
    for (int i = 0; i < 3; ++i) RValue_ArraySetValue(&array, &values[i], i);
    RValue_Release(&values[1]);
    BuiltinRoutine routine = GameTest::Routine("sprite_prefetch_multi");
    ASSERT_NE(routine, nullptr);
    RValue result = RValue_MakeReal(0);
    testing::internal::CaptureStdout();
    routine(&result, nullptr, nullptr, 1, &array);
    std::string out = testing::internal::GetCapturedStdout();
    // Each bad entry gets its own line, but the call still returns 0.
    EXPECT_EQ(out, "sprite_prefetch_multi: array entry 1 has wrong type\nsprite_prefetch_multi: Sprite id 99 not found\n");
    EXPECT_EQ(result.val, 0.0);
    // A vector sprite stops the whole call with -1.
    int vector = Sprite("spr_vec", SPRITE_KIND_VECTOR);
    // The vector sprite is the fifth one made, which is why the message names id 4. Placing it at
    // entry 1 makes the whole call return -1.
    RValue v = RValue_MakeReal(vector);
    RValue_ArraySetValue(&array, &v, 1);
    testing::internal::CaptureStdout();
    routine(&result, nullptr, nullptr, 1, &array);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "sprite_prefetch_multi: not supported for vector sprites (sprite id 4)\n");
    EXPECT_EQ(result.val, -1.0);
    // Not an array.
    RValue notArray = RValue_MakeReal(1);
    testing::internal::CaptureStdout();
    BuiltinRoutine flush = GameTest::Routine("sprite_flush_multi");
    // A real number where an array belongs is refused with -1.
    flush(&result, nullptr, nullptr, 1, &notArray);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "sprite_flush_multi: parameter should be array of sprite indices\n");
    EXPECT_EQ(result.val, -1.0);
    RValue_Release(&array);
}

TEST_F(Resources, ShortAddFromSurfaceReadsOnlyWhatWasPassed)
{
    int s = Sprite("spr_target");
    // Exactly six arguments: the call block ends there (the address checker
    // sees a read past it); the missing surface gives no frame.
    CallAs(nullptr, nullptr, "sprite_add_from_surface", {s, 12345, 0, 0, 4, 4});
    // This call targets a vector sprite, not s. Together with the missing surface 12345 above, s
    // keeps its two frames.
    CallAs(nullptr, nullptr, "sprite_add_from_screen", {Sprite("spr_vector", SPRITE_KIND_VECTOR), 0, 0, 4, 4});
    EXPECT_EQ(Sprite_Get(s)->m_numFrames, 2);
}

TEST_F(Resources, ObjectParentsAndAncestors)
{
    int grand = AddType("obj_grand");
    int parent = AddType("obj_parent", grand);
    int child = AddType("obj_child", parent);
    int loner = AddType("obj_loner");
    // An object is not its own ancestor. grand counts through two levels of parents, and a missing
    // object answers 0.
    EXPECT_EQ(RealAs(nullptr, nullptr, "object_is_ancestor", {child, child}), 0.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "object_is_ancestor", {child, grand}), 1.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "object_is_ancestor", {grand, child}), 0.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "object_is_ancestor", {99, grand}), 0.0);
    // A cycle is refused with the one message, and the parent stays.
    std::string out = Capture([&] { CallAs(nullptr, nullptr, "object_set_parent", {grand, child}); });
    // Making child the parent of grand would close a loop. Only the cycle message appears, and
    // grand keeps parent -1.
    EXPECT_NE(out.find("Creating a cycle in the parent relation."), std::string::npos) << out;
    EXPECT_EQ(out.find("descendant of itself"), std::string::npos) << out;
    EXPECT_EQ(Object_Get(grand)->m_parent, -1);
    out = Capture([&] { CallAs(nullptr, nullptr, "object_set_parent", {loner, 77}); });
    EXPECT_NE(out.find("Setting a non-existing parent."), std::string::npos) << out;
    CallAs(nullptr, nullptr, "object_set_parent", {loner, parent});
    EXPECT_EQ(Object_Get(loner)->m_parent, parent);
    // Setting a parent updates both the index and the cached pointer.
    EXPECT_EQ(Object_Get(loner)->m_pParent, Object_Get(parent));
    EXPECT_EQ(RealAs(nullptr, nullptr, "object_get_parent", {loner}), parent);
    CallAs(nullptr, nullptr, "object_set_parent", {loner, -1});
    EXPECT_EQ(Object_Get(loner)->m_parent, -1);
    // Flags by bit, queries of a missing object.
    CallAs(nullptr, nullptr, "object_set_solid", {loner, 1});
    // The solid and visible flags are read back one at a time. A missing object answers 0 for
    // visible and -1 for sprite.
    CallAs(nullptr, nullptr, "object_set_visible", {loner, 0});
    EXPECT_EQ(RealAs(nullptr, nullptr, "object_get_solid", {loner}), 1.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "object_get_visible", {loner}), 0.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "object_get_visible", {99}), 0.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "object_get_sprite", {99}), -1.0);
    EXPECT_EQ(TextAs("object_get_name", {child}), "obj_child");
}

TEST_F(Resources, PathAppendReportsOnlyTheMissingSide)
{
    int a = AddOpenPath({{0, 0, 100}, {10, 0, 100}});
    int b = AddOpenPath({{20, 0, 100}});
    std::string out = Capture([&] { CallAs(nullptr, nullptr, "path_append", {99, 98}); });
    // When both paths are missing, only the destination is reported.
    EXPECT_NE(out.find("Appending to non-existing path."), std::string::npos);
    EXPECT_EQ(out.find("Appending a non-existing path."), std::string::npos);
    out = Capture([&] { CallAs(nullptr, nullptr, "path_append", {a, 98}); });
    EXPECT_NE(out.find("Appending a non-existing path."), std::string::npos);
    EXPECT_EQ(RealAs(nullptr, nullptr, "path_get_number", {a}), 2.0);
    CallAs(nullptr, nullptr, "path_append", {a, b});
    // Appending b adds its single point at x 20 after a's two points.
    EXPECT_EQ(RealAs(nullptr, nullptr, "path_get_number", {a}), 3.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "path_get_point_x", {a, 2}), 20.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "path_get_point_speed", {a, 7}), 1.0) << "outside the points";
    EXPECT_EQ(RealAs(nullptr, nullptr, "path_get_length", {99}), -1.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "path_get_closed", {99}), 0.0);
    // The expected value is the path's own GetTime scaled by the second argument, 2.
    EXPECT_EQ(RealAs(nullptr, nullptr, "path_get_time", {a, 2}), Path_Get(a)->GetTime() * 2.0f);
    // Deleting a missing path returns 0 and prints a message.
    out = Capture([&] { EXPECT_EQ(RealAs(nullptr, nullptr, "path_delete", {99}), 0.0); });
    EXPECT_NE(out.find("Trying to delete non-existing path."), std::string::npos);
}

TEST_F(Resources, TimelineMomentsByScript)
{
    int t = int(RealAs(nullptr, nullptr, "timeline_add"));
    CallAs(nullptr, nullptr, "timeline_moment_add_script", {t, 10, 4});
    CallAs(nullptr, nullptr, "timeline_moment_add_script", {t, 5, 2});
    // A second script at moment 10 replaces the first, so the size stays 2.
    CallAs(nullptr, nullptr, "timeline_moment_add_script", {t, 10, 7});  // replaces the script at 10
    EXPECT_EQ(RealAs(nullptr, nullptr, "timeline_size", {t}), 2.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "timeline_max_moment", {t}), 10.0);
    // The moments are kept in order, so index 1 is moment 10. Its event holds script 7 stored as 7
    // * 2 + 1 = 15.
    EXPECT_EQ(TimeLine_Get(t)->GetEvent(1), uintptr_t(7 * 2 + 1));
    CallAs(nullptr, nullptr, "timeline_moment_clear", {t, 10});
    // Clearing moment 10 leaves 5 as the highest moment.
    EXPECT_EQ(RealAs(nullptr, nullptr, "timeline_max_moment", {t}), 5.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "timeline_size", {t + 5}), -1.0);
    std::string out = Capture([] { CallAs(nullptr, nullptr, "timeline_moment_add", {0, 0, 0}); });
    // The deprecated form prints exactly this line and nothing else.
    EXPECT_EQ(out, "timeline_moment_add :: deprecated function\n");
}

TEST_F(Resources, RoomTilesViewportsAndCaption)
{
    int r = Room_Add();
    int bg = BackgroundFixtures::AddSized(32, 32);
    struct Case {
        double alpha;
        uint32_t colour;
    };
    // The alpha becomes the colour's top byte. 2.0 clamps to 0xFF, 0.5 gives 0x7F (127.5 truncated
    // to 127), and both -1 and NaN give 0.
    const Case cases[] = {{2.0, 0xFFFFFFFFu}, {0.5, 0x7FFFFFFFu}, {-1.0, 0x00FFFFFFu}, {NAN, 0x00FFFFFFu}};
    for (const Case& c : cases) {
        double id = RealAs(nullptr, nullptr, "room_tile_add_ext", {r, bg, 0, 0, 16, 16, 1, 2, 3, 1, 1, c.alpha});
        EXPECT_GE(id, 0.0);
        const CRoomRecordList<CRoomTileRecord>* list = Room_Get(r)->m_pTileList;
        ASSERT_NE(list, nullptr);
        // The newest tile is the last record in the room's list.
        EXPECT_EQ(list->items[list->count - 1].colour, c.colour) << c.alpha;
    }
    std::string out = Capture([&] {
        EXPECT_EQ(RealAs(nullptr, nullptr, "room_tile_add", {99, bg + 7, 0, 0, 1, 1, 0, 0, 0}), -1.0);
    });
    EXPECT_NE(out.find("Background does not exist."), std::string::npos) << "the background is tested first";
    // With a valid background, the missing room 99 still gives -1.
    EXPECT_EQ(RealAs(nullptr, nullptr, "room_tile_add", {99, bg, 0, 0, 1, 1, 0, 0, 0}), -1.0);
    CallAs(nullptr, nullptr, "room_set_viewport", {r, 2, 1, 10, 20, 300, 200});
    GResult port = CallAs(nullptr, nullptr, "room_get_viewport", {r, 2});
    // The viewport comes back as five values: visible, x, y, width and height.
    ASSERT_EQ(RValue_ArrayLength(&port.v), 5);
    double expected[5] = {1, 10, 20, 300, 200};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(RValue_ArrayRowOf(&port.v, 5)[i].val, expected[i]);
    GResult none = CallAs(nullptr, nullptr, "room_get_viewport", {r, 8});
    // Viewport 8 yields a row of zeros.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(RValue_ArrayRowOf(&none.v, 5)[i].val, 0.0);
    CallAs(nullptr, nullptr, "room_set_caption", {r, "Arena"});
    CallAs(nullptr, nullptr, "room_set_caption", {r, "Arena 2"});
    // The second caption replaces the first.
    EXPECT_STREQ(Room_Get(r)->m_pCaption, "Arena 2");
    EXPECT_EQ(RealAs(nullptr, nullptr, "room_get_camera", {r, 9}), -1.0);
}

TEST_F(Resources, AssetLookups)
{
    AddType("thing");
    Sprite("thing");
    Sprite("spr_only");
    // "thing" names both an object and a sprite and gives 0, while a sprite alone gives 1, so the
    // sprite match does not win.
    EXPECT_EQ(RealAs(nullptr, nullptr, "asset_get_type", {"thing"}), 0.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "asset_get_type", {"spr_only"}), 1.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "asset_get_type", {"nothing_at_all"}), -1.0);
}

TEST_F(Resources, SoundsWithTheAudioEngineLeaveTheResult)
{
    g_GameOptions.newAudioEngine = true;
    // With the new engine, audio_delete leaves the preset undefined result untouched.
    GResult r = CallAs(nullptr, nullptr, "audio_delete", {0}, RValue_MakeUndefined());
    EXPECT_EQ(r.Kind(), uint32_t(VALUE_UNDEFINED));
    g_GameOptions.newAudioEngine = false;
    // On the old path, deleting a missing sound returns 0 and prints a message. Its queries give
    // -1 for kind and 0 for preload.
    std::string out = Capture([] { EXPECT_EQ(RealAs(nullptr, nullptr, "sound_delete", {40}), 0.0); });
    EXPECT_NE(out.find("Trying to delete non-existing sound."), std::string::npos);
    EXPECT_EQ(RealAs(nullptr, nullptr, "sound_get_kind", {40}), -1.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "sound_get_preload", {40}), 0.0);
}

TEST_F(Resources, FontsFromSprites)
{
    Font_Init();
    int s = Sprite("spr_font");
    std::string out = Capture([] { EXPECT_EQ(RealAs(nullptr, nullptr, "font_add_sprite", {77, 32, 1, 0}), -1.0); });
    EXPECT_NE(out.find("Trying to create font from non-existing sprite."), std::string::npos);
    // Builds a font from the two-frame sprite starting at character 32.
    int f = int(RealAs(nullptr, nullptr, "font_add_sprite", {s, 32, 1, 1}));
    EXPECT_EQ(RealAs(nullptr, nullptr, "font_get_first", {f}), 32.0);
    // f + 3 names no font, so the queries return -1, 0 and an empty name.
    EXPECT_EQ(RealAs(nullptr, nullptr, "font_get_first", {f + 3}), -1.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "font_get_size", {f + 3}), 0.0);
    EXPECT_EQ(TextAs("font_get_fontname", {f + 3}), "");
    EXPECT_EQ(RealAs(nullptr, nullptr, "font_delete", {f}), 1.0);
    // A deleted slot is reported and still filled.
    double filled = 0;
    // Replacing a deleted font prints the message, yet it still fills the slot and returns 1, so
    // font_exists reports 1 afterwards.
    out = Capture([&] { filled = RealAs(nullptr, nullptr, "font_replace_sprite", {f, s, 40, 1, 0}); });
    EXPECT_NE(out.find("Trying to replace non-existing font."), std::string::npos);
    EXPECT_EQ(filled, 1.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "font_exists", {f}), 1.0);
    // A missing sprite makes the replacement return 0.
    out = Capture([&] { EXPECT_EQ(RealAs(nullptr, nullptr, "font_replace_sprite", {f, 88, 40, 1, 0}), 0.0); });
    EXPECT_NE(out.find("Trying to replace font from non-existing sprite."), std::string::npos);
}

// --- script_execute -------------------------------------------------------------------------------

int g_seenArgc = -1;
// The script below records these two values so the test can see exactly what script_execute passed
// on.
double g_seenLast = 0;

// Stores the argument count and the last argument's value, and returns count × 10, so 15 arguments
// give 150.
RValue* ScriptCount(CInstance*, CInstance*, RValue* result, int argc, RValue** args)
{
    g_seenArgc = argc;
    g_seenLast = argc > 0 ? args[argc - 1]->val : 0;
    RValue_SetReal(result, argc * 10);
    return result;
}

// A single compiled script entry, plus a name list that holds only a null entry.
const CompiledCodeEntry g_scriptTable[1] = {COMPILED_SCRIPT("qvl_Script_scr_count", ScriptCount)};
LinkNameRecord* const g_noNames[] = {nullptr};
StackTraceNode* g_head = nullptr;

// The link provider: one code entry, the empty name lists and the stack-trace head.
void FillScripts(LinkDescriptor* d)
{
    *d = LinkDescriptor{};
    // Every field not set below was reset by the value-initialised descriptor.
    d->codeCount = 1;
    d->codeTable = g_scriptTable;
    d->variableNames = g_noNames;
    d->functionNames = g_noNames;
    d->stackTraceHead = &g_head;
}

TEST_F(Resources, ScriptExecutePassesAtMostFifteen)
{
    // Scripts resolve through compiled code only after the provider has been set and
    // Code_Link_Load has run. Script_Load and Script_Prepare must follow in that order.
    g_CompiledCodeMode = true;
    Code_Link_SetProvider(FillScripts);
    ASSERT_NE(Code_Link_Load(), nullptr);
    // Maps the script name scr_count to code entry 0.
    TestGame::Image image = TestGame::BuildScriptImage({{"scr_count", 0}});
    ASSERT_TRUE(Script_Load(image.Scpt(), image.scptSize, image.Span()));
    ASSERT_TRUE(Script_Prepare());
    std::vector<RValue> args(21);
    args[0] = RValue_MakeReal(0);
    // Argument 0 is the script index, and entries 1 to 20 hold their own number, so the last value
    // seen names the cut-off.
    for (int i = 1; i <= 20; ++i) args[size_t(i)] = RValue_MakeReal(i);
    BuiltinRoutine routine = GameTest::Routine("script_execute");
    RValue result = RValue_MakeReal(0);
    int before = g_CurrentArgumentCount;
    routine(&result, nullptr, nullptr, 21, args.data());
    // Of the 20 script arguments only the first 15 arrive, and the last of them has value 15.
    EXPECT_EQ(g_seenArgc, 15);
    EXPECT_EQ(g_seenLast, 15.0);
    EXPECT_EQ(result.val, 150.0);
    EXPECT_EQ(g_CurrentArgumentCount, before) << "the argument count is restored";
    // A missing script is reported and the result left alone.
    RValue untouched = RValue_MakeUndefined();
    // Script 5 does not exist. The call prints a message and leaves the preset undefined result as
    // it was.
    RValue missing = RValue_MakeReal(5);
    std::string out = Capture([&] { routine(&untouched, nullptr, nullptr, 1, &missing); });
    EXPECT_NE(out.find("Trying to execute non-existing script."), std::string::npos);
    EXPECT_EQ(untouched.kind & KIND_MASK, uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(TextAs("script_get_name", {0}), "scr_count");
    // Frees scripts and code and clears the provider, so compiled mode does not carry into other
    // tests.
    Script_FreeAll();
    Code_Main_Free();
    Code_Link_SetProvider(nullptr);
}

}  // namespace
