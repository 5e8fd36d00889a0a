// The skeleton built-ins: registration; an instance whose sprite is not a
// skeleton sprite and sprites that hold no skeleton (results, argument
// checks, reports); and an instance of a loaded skeleton sprite, whose
// animations, skins, attachments, bone maps, lists and draws go through its
// skeleton state.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Skeleton.h"
#include "Files/Graphics_API/CommonOpenGL/gl_builtin_test_support.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Skeleton/Atlas.h"
#include "Files/Skeleton/AnimationState.h"
#include "Files/Skeleton/Skeleton.h"
#include "Files/Skeleton/SkeletonData.h"
#include "Files/Skeleton/SkeletonInstance.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "support/RendererSession.h"
#include "support/SpriteFixtures.h"
#include "tests/Files/Skeleton/skeleton_sprite_support.h"
#include "tests/Files/Function/game_test_support.h"

namespace {

using GameTest::CallAs;
using GameTest::GArg;

// The fixture's world holds one obj_box instance whose sprite is spr_box, an 8x8 solid sprite that
// is not a skeleton sprite.
class SkeletonBuiltins : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        // Only the skeleton group is registered, so ExpectRegistered sees exactly these entries in
        // their order.
        Code_Function_Free();
        InitSkeletonFunctions();
        // Clears any error left by earlier code, so TakeReportedError returns only what this test
        // reported.
        ReleaseLastError();
        sprite = SpriteFixtures::AddSolid("spr_box", 8, 8, 0, 0, tagQKRECT{0, 0, 7, 7}, 1, false);
        type = AddType("obj_box");
        self = Make(type);
        self->i_spriteindex = sprite;
        // image_index starts at 3, so a test can see whether animation calls reset it.
        self->i_imageindex = 3.0f;
    }
    void TearDown() override
    {
        ReleaseLastError();
        Code_Function_Free();
        InstanceWorld::TearDown();
    }
    GameTest::GResult Call(const char* name, std::initializer_list<GArg> args = {})
    {
        // Runs the built-in as self, with no other instance and an undefined starting result.
        return CallAs(self, nullptr, name, args, RValue_MakeUndefined());
    }
    std::string Text(const char* name, std::initializer_list<GArg> args = {})
    {
        GameTest::GResult r = Call(name, args);
        // The marker text fails every comparison with a name or with "", so a result that is not a
        // string cannot pass as empty.
        return r.Kind() == VALUE_STRING ? r.v.pRefString->m_pString : "<not a string>";
    }
    double Real(const char* name, std::initializer_list<GArg> args = {})
    {
        GameTest::GResult r = Call(name, args);
        EXPECT_EQ(r.Kind(), uint32_t(VALUE_REAL)) << name;
        return r.Real();
    }
    int32_t sprite = -1, type = -1;
    CInstance* self = nullptr;
};

TEST_F(SkeletonBuiltins, RegisteredInOrderWithTheirCounts)
{
    const std::vector<std::pair<std::string, int>> expected = {
        {"skeleton_animation_set", 1},    {"skeleton_animation_set_ext", 2},    {"skeleton_animation_get", 0},
        {"skeleton_animation_get_ext", 1}, {"skeleton_animation_get_duration", 1}, {"skeleton_animation_clear", 1},
        {"skeleton_animation_mix", 3},    {"skeleton_skin_set", 2},             {"skeleton_skin_get", 2},
        {"skeleton_attachment_set", 2},   {"skeleton_attachment_get", 2},       {"skeleton_attachment_create", 1},
        {"skeleton_collision_draw_set", 1}, {"skeleton_bone_data_get", 2},      {"skeleton_bone_data_set", 2},
        {"skeleton_bone_state_get", 2},   {"skeleton_bone_state_set", 2},       {"draw_skeleton", 11},
        {"draw_skeleton_time", 11},       {"draw_skeleton_instance", 4},        {"draw_skeleton_collision", 9},
        {"skeleton_animation_list", 2},   {"skeleton_skin_list", 2},            {"skeleton_slot_data", 2},
    };
    ExpectRegistered(expected);
}

TEST_F(SkeletonBuiltins, WithoutASkeletonNothingHappens)
{
    EXPECT_EQ(Real("skeleton_animation_set", {"walk"}), 0.0);
    EXPECT_EQ(self->i_imageindex, 3.0f) << "image_index stays";
    EXPECT_EQ(Text("skeleton_animation_get"), "");
    EXPECT_EQ(Text("skeleton_animation_get_ext", {1}), "");
    EXPECT_EQ(Text("skeleton_skin_get"), "");
    EXPECT_EQ(Text("skeleton_attachment_get", {"hand"}), "");
    EXPECT_EQ(Real("skeleton_animation_get_duration", {"walk"}), 0.0);
    EXPECT_EQ(Real("skeleton_animation_clear", {0}), 0.0);
    const struct {
        const char* name;
        std::initializer_list<GArg> args;
    } minusOne[] = {
        {"skeleton_animation_set_ext", {"walk", 1}},
        {"skeleton_animation_mix", {"walk", "run", 0.5}},
        {"skeleton_skin_set", {"red"}},
        {"skeleton_attachment_set", {"hand", "sword"}},
        {"skeleton_attachment_set", {"hand", double(sprite)}},
        {"skeleton_attachment_create", {"a", sprite, 0, 0, 0, 1, 1, 0}},
        {"skeleton_collision_draw_set", {1}},
        {"skeleton_bone_data_get", {"root", 0}},
        {"skeleton_bone_data_set", {"root", 0}},
        {"skeleton_bone_state_get", {"root", 0}},
        {"skeleton_bone_state_set", {"root", 0}},
        {"draw_skeleton", {sprite, "walk", "", 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1}},
        {"draw_skeleton_time", {sprite, "walk", "", 0.5, 0, 0, 1, 1, 0, 0xFFFFFF, 1}},
        {"draw_skeleton_collision", {sprite, "walk", 0, 0, 0, 1, 1, 0, 0xFFFFFF}},
    };
    // With no skeleton, every setter and draw in the table returns -1, while the getters above
    // give "" or 0.
    for (auto& c : minusOne) EXPECT_EQ(Real(c.name, c.args), -1.0) << c.name;
    // An ordinary sprite draws nothing and reports nothing.
    EXPECT_EQ(TakeReportedError(), "");
}

TEST_F(SkeletonBuiltins, TooFewArgumentsAreReportedNotRead)
{
    // skeleton_attachment_create gets seven of its eight arguments. The built-in returns -1 and
    // reports the count instead of reading past the end.
    EXPECT_EQ(Real("skeleton_attachment_create", {"a", sprite, 0, 0, 0, 1, 1}), -1.0);
    EXPECT_EQ(TakeReportedError(), "skeleton_attachment_create() - wrong number of arguments");
    EXPECT_EQ(Real("draw_skeleton_instance", {self->i_id, "walk", "", 0}), -1.0);
    EXPECT_EQ(TakeReportedError(), "draw_skeleton_instance() - wrong number of arguments");
    EXPECT_EQ(Real("skeleton_bone_data_get", {"root"}), -1.0);
    EXPECT_EQ(TakeReportedError(), "skeleton_bone_data_get() - wrong number of arguments");
}

// draw_skeleton_instance prints its problems rather than reporting them as errors. The three cases
// are an unknown id, a negative id, and an instance without skeleton data.
TEST_F(SkeletonBuiltins, DrawingAnInstanceNamesWhatIsMissing)
{
    std::string out = Capture([&] {
        EXPECT_EQ(Real("draw_skeleton_instance", {123456, "walk", "", 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1}), -1.0);
    });
    EXPECT_EQ(out, "skeleton_draw_instance: could not find specified instance 123456\n");
    out = Capture([&] { Real("draw_skeleton_instance", {-5, "walk", "", 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1}); });
    EXPECT_EQ(out, "skeleton_draw_instance: could not find specified instance -5\n");
    out = Capture([&] { Real("draw_skeleton_instance", {self->i_id, "walk", "", 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1}); });
    EXPECT_EQ(out, "skeleton_draw_instance: specified instance " + std::to_string(self->i_id) +
                       " does not have skeleton data\n");
    EXPECT_EQ(TakeReportedError(), "");
}

TEST_F(SkeletonBuiltins, ListsNeedASkeletonSprite)
{
    const int list = DsList_Create();
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"skeleton_animation_list", "skeleton_animation_list: Sprite is not a Skeleton"},
        {"skeleton_skin_list", "skeleton_skin_list: Sprite is not a Skeleton"},
        {"skeleton_slot_data", "skeleton_slot_map: Sprite is not a Skeleton"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Real(c.name, {sprite, list}), -1.0);
        EXPECT_EQ(TakeReportedError(), c.message);
        // 9999 names no sprite, and the message is the same as for a sprite that is not a
        // skeleton.
        EXPECT_EQ(Real(c.name, {9999, list}), -1.0);
        EXPECT_EQ(TakeReportedError(), c.message) << "a sprite that does not exist";
    }
    // Failed calls add nothing to the list.
    EXPECT_EQ(DsList_Get(list)->Size(), 0);
    DsList_Destroy(list);
}

// An instance of the "hero" skeleton sprite calling the built-ins, with a
// renderer for the draws.
class SkeletonBuiltinsOfAHero : public SkeletonBuiltins {
protected:
    void SetUp() override
    {
        // The renderer must be up before the base fixture and the skeleton sprite are set up.
        ASSERT_TRUE(session.Ok()) << session.Error();
        SkeletonBuiltins::SetUp();
        ASSERT_TRUE(hero.loaded);
        // release hands the loaded sprite's ownership to the sprite table.
        heroSprite = SkeletonTest::AddSkeletonSprite("spr_hero", hero.sprite.release());
        // Going through SetSpriteIndex gives the instance its own skeleton state, which State()
        // returns.
        self->SetSpriteIndex(heroSprite);
        // Set to 3 again after the sprite change, so the reset by skeleton_animation_set can be
        // seen.
        self->i_imageindex = 3.0f;
    }
    void TearDown() override
    {
        // Flushes queued vertices before the renderer and world are torn down. The bone
        // y-direction switch is global, so it is reset.
        GR_Batch_Flush();
        SkeletonBuiltins::TearDown();
        Bone_SetYDown(0);
    }
    CSkeletonInstance* State() { return self->GetSkeletonAnimation(); }
    CSkeletonSprite* Skeleton() { return Sprite_Get(heroSprite)->m_pSkeleton; }
    // Vertices the draw adds to the batch for the skeleton's page.
    int Vertices(const std::function<void()>& draw)
    {
        // Vertices are counted on the batch for the atlas's first page, the one the skeleton draws
        // use.
        GLTexture* page = GR_Texture_GetGLTexture(AtlasPage_GetTextureId(Skeleton()->m_pAtlas->pages));
        // Two zero-vertex allocations bracket the draw. The pointer difference divided by the
        // stride is the number of vertices the draw appended, which holds only while the batch is
        // not flushed in between.
        auto* before = static_cast<char*>(GR_Batch_AllocVerts(PR_TRIANGLELIST, page, VERTEX_STRIDE_TEXTURED, 0));
        draw();
        auto* after = static_cast<char*>(GR_Batch_AllocVerts(PR_TRIANGLELIST, page, VERTEX_STRIDE_TEXTURED, 0));
        return int((after - before) / VERTEX_STRIDE_TEXTURED);
    }
    // Assumes item i is a string.
    static std::string ListText(CDS_List* list, int i) { return list->GetItem(i)->pRefString->m_pString; }

    GLTest::RendererSession session{128, 128};
    SkeletonTest::LoadedSprite hero;
    int heroSprite = -1;
};

TEST_F(SkeletonBuiltinsOfAHero, AnimationsOnTracks)
{
    ASSERT_NE(State(), nullptr);
    // The hero's instance starts on walk.
    EXPECT_EQ(Text("skeleton_animation_get"), "walk");
    // Setting an animation returns 1 and restarts image_index at 0.
    EXPECT_EQ(Real("skeleton_animation_set", {"wave"}), 1.0);
    EXPECT_EQ(self->i_imageindex, 0.0f) << "image_index restarts";
    EXPECT_EQ(Text("skeleton_animation_get"), "wave");

    // Track 1 runs tick alongside wave on track 0.
    EXPECT_EQ(Real("skeleton_animation_set_ext", {"tick", 1}), 1.0);
    EXPECT_EQ(Text("skeleton_animation_get_ext", {1}), "tick");
    EXPECT_EQ(Text("skeleton_animation_get"), "wave") << "track 0 without an argument";
    // Clearing returns 0 and leaves track 1 empty.
    EXPECT_EQ(Real("skeleton_animation_clear", {1}), 0.0);
    EXPECT_EQ(Text("skeleton_animation_get_ext", {1}), "");

    // wave lasts 2. An unknown name gives 0 and prints a warning.
    EXPECT_EQ(Real("skeleton_animation_get_duration", {"wave"}), 2.0);
    std::string out = Capture([&] { EXPECT_EQ(Real("skeleton_animation_get_duration", {"fly"}), 0.0); });
    EXPECT_EQ(out, "WARNING: Could not find animation \"fly\"\n");

    // The mix time is stored in the instance's state data for the pair walk to wave.
    EXPECT_EQ(Real("skeleton_animation_mix", {"walk", "wave", 0.25}), 1.0);
    const SkeletonData* data = Skeleton()->m_pSkeletonData;
    EXPECT_FLOAT_EQ(AnimationStateData_GetMix(State()->m_stateData, SkeletonData_FindAnimation(data, "walk"),
                                              SkeletonData_FindAnimation(data, "wave")),
                    0.25f);
    EXPECT_EQ(TakeReportedError(), "");
}

TEST_F(SkeletonBuiltinsOfAHero, SkinsAndAttachments)
{
    EXPECT_EQ(Text("skeleton_skin_get"), "default");
    EXPECT_EQ(Real("skeleton_skin_set", {"gold"}), 1.0);
    EXPECT_EQ(Text("skeleton_skin_get"), "gold");

    EXPECT_EQ(Text("skeleton_attachment_get", {"hand"}), "fist");
    EXPECT_EQ(Real("skeleton_attachment_set", {"hand", "claw"}), 1.0);
    EXPECT_EQ(Text("skeleton_attachment_get", {"hand"}), "claw");
    // A real that names no sprite clears the slot.
    EXPECT_EQ(Real("skeleton_attachment_set", {"hand", 9999}), 1.0);
    EXPECT_EQ(Text("skeleton_attachment_get", {"hand"}), "");

    // An attachment made from a sprite frame goes on by the sprite's index.
    EXPECT_EQ(Real("skeleton_attachment_create", {"spr_box", sprite, 0, 2, 3, 1, 1, 0}), 1.0);
    EXPECT_EQ(State()->m_extraCount, 1);
    // A real that names a sprite attaches the attachment made from it, which takes the sprite's
    // name.
    EXPECT_EQ(Real("skeleton_attachment_set", {"hand", double(sprite)}), 1.0);
    EXPECT_EQ(Text("skeleton_attachment_get", {"hand"}), "spr_box");
    // A sub-image below 0 or a sprite that does not exist makes nothing.
    EXPECT_EQ(Real("skeleton_attachment_create", {"other", sprite, -1, 0, 0, 1, 1, 0}), -1.0);
    EXPECT_EQ(Real("skeleton_attachment_create", {"other", 9999, 0, 0, 0, 1, 1, 0}), -1.0);
    // Neither failed call added an attachment.
    EXPECT_EQ(State()->m_extraCount, 1);

    // The flag is stored on the skeleton state, and both calls return 1.
    EXPECT_EQ(Real("skeleton_collision_draw_set", {1}), 1.0);
    EXPECT_TRUE(State()->m_drawCollision);
    EXPECT_EQ(Real("skeleton_collision_draw_set", {0}), 1.0);
    EXPECT_FALSE(State()->m_drawCollision);
}

TEST_F(SkeletonBuiltinsOfAHero, BoneMapsReportSuccess)
{
    const int map = DsMap_Create();
    // Bone data for body is written into the map, including y = 10. An unknown bone gives 0, and
    // so does a map index that does not exist.
    EXPECT_EQ(Real("skeleton_bone_data_get", {"body", map}), 1.0);
    const CDS_Map* m = DsMap_Get(map);
    ASSERT_NE(m->FindText("y"), nullptr);
    EXPECT_EQ(m->FindText("y")->m_value.val, 10.0);
    EXPECT_EQ(Real("skeleton_bone_data_get", {"nothing", map}), 0.0);
    EXPECT_EQ(Real("skeleton_bone_state_get", {"arm", map}), 1.0);
    EXPECT_EQ(Real("skeleton_bone_state_get", {"arm", 9999}), 0.0);

    DsMap_Clear(map);
    DsMap_AddReal(map, "angle", 30);
    // Setting the state changes only this instance's skeleton bone.
    EXPECT_EQ(Real("skeleton_bone_state_set", {"arm", map}), 1.0);
    EXPECT_EQ(Skeleton_FindBone(State()->m_skeleton, "arm")->rotation, 30.0f);
    // Setting the data changes the bone in the sprite's SkeletonData.
    EXPECT_EQ(Real("skeleton_bone_data_set", {"arm", map}), 1.0);
    EXPECT_EQ(SkeletonData_FindBone(Skeleton()->m_pSkeletonData, "arm")->rotation, 30.0f);
    EXPECT_EQ(Real("skeleton_bone_data_set", {"nothing", map}), 0.0);
    DsMap_Destroy(map);
}

TEST_F(SkeletonBuiltinsOfAHero, ListsFillLiveLists)
{
    const int list = DsList_Create();
    // Both calls return -1 even when they succeed. They append without clearing, so the list holds
    // three animations followed by two skins.
    EXPECT_EQ(Real("skeleton_animation_list", {heroSprite, list}), -1.0);
    EXPECT_EQ(Real("skeleton_skin_list", {heroSprite, list}), -1.0);
    CDS_List* l = DsList_Get(list);
    ASSERT_EQ(l->Size(), 5);
    const char* names[] = {"walk", "wave", "tick", "default", "gold"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ListText(l, i), names[i]);
    DsList_Clear(list);
    // Slot data adds one entry per slot, each a map index. Entry 1 is the hand slot on bone arm.
    EXPECT_EQ(Real("skeleton_slot_data", {heroSprite, list}), -1.0);
    ASSERT_EQ(l->Size(), 3);
    const CDS_Map* hand = DsMap_Get(int(l->GetItem(1)->val));
    ASSERT_NE(hand, nullptr);
    EXPECT_STREQ(hand->FindText("bone")->m_value.pRefString->m_pString, "arm");
    EXPECT_EQ(TakeReportedError(), "");

    DsList_Destroy(list);
    // After the list is destroyed, both its old index and -1 are reported as missing data
    // structures.
    for (const char* name : {"skeleton_animation_list", "skeleton_skin_list", "skeleton_slot_data"}) {
        EXPECT_EQ(Real(name, {heroSprite, list}), -1.0);
        EXPECT_EQ(TakeReportedError(), "Data structure with index does not exist.") << name;
        EXPECT_EQ(Real(name, {heroSprite, -1}), -1.0);
        EXPECT_EQ(TakeReportedError(), "Data structure with index does not exist.") << name;
    }
}

TEST_F(SkeletonBuiltinsOfAHero, DrawsGoIntoTheBatch)
{
    // Torso and fist: two quads of six vertices.
    EXPECT_EQ(Vertices([&] {
                  EXPECT_EQ(Real("draw_skeleton", {heroSprite, "walk", "default", 15, 64, 64, 1, 1, 0, 0xFFFFFF, 1}),
                            -1.0);
              }),
              12);
    // draw_skeleton poses the skeleton from its own arguments and leaves self's animation as walk.
    EXPECT_EQ(Text("skeleton_animation_get"), "walk") << "self's own state was used";
    EXPECT_EQ(Vertices([&] {
                  Real("draw_skeleton_time", {heroSprite, "wave", "gold", 0.5, 64, 64, 1, 1, 0, 0xFFFFFF, 1});
              }),
              12);
    // An ordinary sprite draws nothing and reports nothing.
    EXPECT_EQ(Vertices([&] { Real("draw_skeleton", {sprite, "walk", "", 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1}); }), 0);
    EXPECT_EQ(TakeReportedError(), "");

    // Another instance's attachments: its empty hand leaves the torso alone.
    CInstance* other = Make(type);
    other->SetSpriteIndex(heroSprite);
    // With the other instance's hand emptied, only the torso quad is drawn.
    other->GetSkeletonAnimation()->SetAttachment("hand", nullptr);
    std::string out;
    EXPECT_EQ(Vertices([&] {
                  out = Capture([&] {
                      Real("draw_skeleton_instance", {other->i_id, "walk", "default", 0, 64, 64, 1, 1, 0, 0xFFFFFF, 1});
                  });
              }),
              6);
    EXPECT_EQ(out, "");
    // An instance whose sprite is not a skeleton sprite draws nothing.
    other->SetSpriteIndex(sprite);
    EXPECT_EQ(Vertices([&] {
                  out = Capture([&] {
                      Real("draw_skeleton_instance", {other->i_id, "walk", "default", 0, 64, 64, 1, 1, 0, 0xFFFFFF, 1});
                  });
              }),
              0);
    EXPECT_EQ(out, "skeleton_draw_instance: specified instance " + std::to_string(other->i_id) +
                       " does not have skeleton data\n");

    // The collision outline: lines round the 20 x 20 hitbox at (64, 64).
    const uint32_t background = session.Pixel(64, 64);
    Real("draw_skeleton_collision", {heroSprite, "", 0, 64, 64, 1, 1, 0, 0x0000FF});
    int lit = 0;
    for (int x = 50; x < 80; ++x) lit += session.Pixel(x, 64) != background ? 1 : 0;
    EXPECT_GE(lit, 2);
    EXPECT_EQ(session.Pixel(64, 64), background);
}

}  // namespace
