// The skeleton instance state: frame-driven posing, animations, skins,
// attachments, copies, the bounding box, the collision tests and the bone
// maps.

#include <cmath>
#include <string>
#include <vector>

#include "Files/Graphics/GR_Texture.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Skeleton/AnimationState.h"
#include "Files/Skeleton/Atlas.h"
#include "Files/Skeleton/Skeleton.h"
#include "Files/Skeleton/SkeletonBounds.h"
#include "Files/Skeleton/SkeletonInstance.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Map.h"
#include "skeleton_sprite_support.h"
#include "skeleton_test_support.h"
#include "support/RunnerTestUtil.h"
#include "support/SpriteFixtures.h"

using namespace SkeletonTest;

namespace {

constexpr float kTolerance = 1e-3f;

// Each test gets a fresh CSkeletonInstance built over the hero sprite's shared skeleton data, with
// layer mode off and y-down bones on. TearDown frees the instance before it sets Bone_SetYDown
// back to 0, so the next test starts from the default.
class StateOfHero : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp stops the test before its body runs, so no test body touches an
        // unloaded sprite.
        ASSERT_TRUE(hero.loaded);
        g_LayerMode = false;
        // Y-down bones are on before the instance is built, and they stay on until after TearDown
        // has freed it.
        Bone_SetYDown(1);
        state = std::make_unique<CSkeletonInstance>(hero.sprite->m_pSkeletonData);
    }
    void TearDown() override
    {
        state.reset();
        Bone_SetYDown(0);
    }
    // This reads the entry on track 0 without a null check, so call it only while track 0 holds an
    // animation.
    float Track0Time() const { return AnimationState_GetCurrent(state->m_state, 0)->time; }
    // A missing key gives -12345 instead of 0, so an absent key fails any comparison with a real
    // expected value instead of passing by chance.
    static double MapReal(int map, const char* key)
    {
        const CDS_MapNode* node = DsMap_Get(map)->FindText(key);
        return node ? node->m_value.val : -12345;
    }

    RunnerTest::ConsoleCapture quiet{false};
    // Members are built in declaration order, so the hero sprite loads after quiet exists and
    // while its capture is active.
    LoadedSprite hero;
    // TearDown resets this. Some tests reset it early to check what freeing the instance does to
    // borrowed resources.
    std::unique_ptr<CSkeletonInstance> state;
};

}  // namespace

TEST_F(StateOfHero, StartsWithTheFirstAnimationAndTheDefaultSkin)
{
    EXPECT_STREQ(state->GetAnimation(0), "walk");
    // A new instance puts animations[0] on track 0 and records it as the current animation.
    EXPECT_EQ(state->m_currentAnimation, hero.sprite->m_pSkeletonData->animations[0]);
    EXPECT_STREQ(state->GetSkin(), "default");
    EXPECT_STREQ(state->GetAttachment("hand"), "fist");
    EXPECT_EQ(state->m_lastFrame, 0);
    // 30 frames per second without a room: a 1-second animation has 30.
    EXPECT_EQ(state->GetFrameCount(), 30);
    // The animation state's renderer object points back to the owning instance.
    EXPECT_EQ(state->m_state->rendererObject, state.get());
}

TEST_F(StateOfHero, FramesAdvanceTheAnimationByTheirDistance)
{
    // from is m_lastFrame before the Pose call, to is the frame passed in, and frames is the
    // signed number of frames the track time is expected to move.
    struct Case {
        int from, to, frames;
    };
    // "tick" has F = 10 frames: forwards past the end counts as one step,
    // backwards plays backwards.
    const Case cases[] = {{9, 10, 1}, {5, 4, -1}, {2, 9, 7}, {9, 1, -8}, {0, 3, 3}, {19, 20, 1}};
    // This is the length of "tick" in seconds. At 30 fps it gives the 10 frames checked below.
    const float duration = 0.33333334f;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.from << " -> " << k.to);
        // SetAnimation restarts track 0 at time 0 on each pass, so the expected time is this
        // single step. For example, 9 to 1 gives -8 / 10 x 0.33333334, which is about -0.26667.
        state->SetAnimation("tick");
        ASSERT_EQ(state->GetFrameCount(), 10);
        state->m_lastFrame = k.from;
        // The arguments are frame, x, y, x scale, y scale and angle. With the final argument null,
        // only the frame step and the transform are checked.
        state->Pose(k.to, 0, 0, 1, 1, 0, nullptr);
        EXPECT_NEAR(Track0Time(), float(k.frames) / 10 * duration, 1e-5f);
        EXPECT_EQ(state->m_lastFrame, k.to);
    }
    // Moving only x poses again without advancing.
    float time = Track0Time();
    state->Pose(20, 7, 0, 1, 1, 0, nullptr);
    EXPECT_EQ(Track0Time(), time);
    EXPECT_EQ(state->m_skeleton->x, 7);
}

TEST(SkeletonStateFrames, WithOneFrameEveryChangeAdvancesAWholeDuration)
{
    std::string json = kHeroJson;
    // The replacement has the same ten characters, so the JSON keeps its layout. "tick" now lasts
    // 0.0333 s, which at 30 fps is exactly one frame.
    json.replace(json.find("0.33333334"), 10, "0.03333333");
    LoadedSprite hero(json);
    ASSERT_TRUE(hero.loaded);
    CSkeletonInstance state(hero.sprite->m_pSkeletonData);
    state.SetAnimation("tick");
    ASSERT_EQ(state.GetFrameCount(), 1);
    state.Pose(0, 5, 0, 1, 1, 0, nullptr);  // only the position changed
    // The time is one whole duration even though the frame stayed 0. With a single frame, a change
    // of position alone still moves the animation one step.
    EXPECT_NEAR(AnimationState_GetCurrent(state.m_state, 0)->time, 0.03333333f, 1e-6f);
    state.Pose(0, 5, 0, 1, 1, 0, nullptr);  // nothing changed
    // Identical arguments leave the time where it was.
    EXPECT_NEAR(AnimationState_GetCurrent(state.m_state, 0)->time, 0.03333333f, 1e-6f);
}

TEST_F(StateOfHero, TheTransformOverridesTheRootAndFlips)
{
    // A negative x scale becomes flipX = 1 together with a positive root scaleX of 2. The positive
    // y scale leaves flipY at 0.
    state->Pose(0, 10, 20, -2, 3, 45, nullptr);
    const Skeleton* skeleton = state->m_skeleton;
    EXPECT_EQ(skeleton->flipX, 1);
    EXPECT_EQ(skeleton->flipY, 0);
    EXPECT_EQ(skeleton->root->scaleX, 2);  // the root's scale stays positive
    EXPECT_EQ(skeleton->root->scaleY, 3);
    EXPECT_EQ(skeleton->root->rotation, 45);
    EXPECT_EQ(skeleton->x, 10);
    EXPECT_EQ(skeleton->y, 20);
    // At a time: frame truncate(time / duration x F + 0.5) of "walk".
    state->PoseAtTime(0.5f, 0, 0, 1, 1, 0);
    // 0.5 / 1 s x 30 = 15, plus 0.5 gives 15.5, which truncates to frame 15.
    EXPECT_EQ(state->m_lastFrame, 15);
    // 0.51 x 30 + 0.5 = 15.8, which truncates to 15 as well.
    EXPECT_EQ(state->FrameAtTime(0.51f), 15);
}

TEST_F(StateOfHero, AnimationsTracksAndDurations)
{
    state->SetAnimation("wave");
    EXPECT_STREQ(state->GetAnimation(0), "wave");
    // "wave" lasts 2 s, which at 30 fps is 60 frames.
    EXPECT_EQ(state->GetFrameCount(), 60);
    state->SetAnimation("nothing");  // unknown: no change
    EXPECT_STREQ(state->GetAnimation(0), "wave");
    // m_lastFrame is set to a non-zero value to show that switching animation resets it to 0.
    state->m_lastFrame = 4;
    state->SetAnimation(nullptr);  // the first animation
    EXPECT_STREQ(state->GetAnimation(0), "walk");
    EXPECT_EQ(state->m_lastFrame, 0);

    // SetAnimationExt returns the new track entry. It loops and leaves track 0 and
    // m_currentAnimation alone.
    TrackEntry* entry = state->SetAnimationExt("wave", 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->loop);
    EXPECT_STREQ(state->GetAnimation(1), "wave");
    EXPECT_STREQ(state->GetAnimation(0), "walk");
    EXPECT_STREQ(state->m_currentAnimation->name, "walk");  // only track 0 sets it
    // A null name means the first animation only on track 0. On any other track it is refused.
    // Unknown names and negative tracks are refused too, and each refusal returns null.
    EXPECT_EQ(state->SetAnimationExt(nullptr, 1), nullptr);
    EXPECT_EQ(state->SetAnimationExt("nothing", 0), nullptr);
    EXPECT_EQ(state->SetAnimationExt("wave", -1), nullptr);
    EXPECT_NE(state->SetAnimationExt(nullptr, 0), nullptr);
    // An empty track or one out of range reads as an empty string, not null.
    EXPECT_STREQ(state->GetAnimation(5), "");
    EXPECT_STREQ(state->GetAnimation(-1), "");
    state->ClearTrack(1);
    // Clearing a track that does not exist (9) or a negative one must be accepted. Only the clear
    // of track 1 is checked for its effect.
    state->ClearTrack(9);
    state->ClearTrack(-1);
    EXPECT_STREQ(state->GetAnimation(1), "");

    EXPECT_FLOAT_EQ(state->GetAnimationDuration("wave"), 2);
    // The capture starts only after the successful duration query, so its text holds just the
    // warning for the unknown name.
    RunnerTest::ConsoleCapture console;
    EXPECT_EQ(state->GetAnimationDuration("nothing"), 0);
    EXPECT_EQ(console.Text(), "WARNING: Could not find animation \"nothing\"\n");

    state->SetMix("walk", "wave", 0.25f);
    // A mix that names an unknown animation is accepted silently. Only the walk-to-wave mix is
    // checked afterwards.
    state->SetMix("walk", "nothing", 0.5f);
    EXPECT_FLOAT_EQ(AnimationStateData_GetMix(state->m_stateData, SkeletonData_FindAnimation(state->m_skeletonData, "walk"),
                                              SkeletonData_FindAnimation(state->m_skeletonData, "wave")),
                    0.25f);
}

TEST_F(StateOfHero, SkinsAndAttachmentsByName)
{
    // Switching to "gold" also swaps the hand slot's setup attachment for the gold skin's region,
    // whose path is "goldfist".
    state->SetSkin("gold");
    EXPECT_STREQ(state->GetSkin(), "gold");
    auto* fist = static_cast<RegionAttachment*>(Skeleton_FindSlot(state->m_skeleton, "hand")->attachment);
    ASSERT_NE(fist, nullptr);
    EXPECT_STREQ(fist->path, "goldfist");
    state->SetSkin("nothing");  // no such skin: the skin stays
    EXPECT_STREQ(state->GetSkin(), "gold");
    // A null skin name goes back to the default skin.
    state->SetSkin(nullptr);
    EXPECT_STREQ(state->GetSkin(), "default");

    // "claw" is only in the gold skin: any skin's attachment can be shown.
    state->SetAttachment("hand", "claw");
    EXPECT_STREQ(state->GetAttachment("hand"), "claw");
    state->SetAttachment("hand", "unknown");  // not found: unchanged
    EXPECT_STREQ(state->GetAttachment("hand"), "claw");
    // A null attachment name empties the slot, which then reads as an empty string.
    state->SetAttachment("hand", nullptr);
    EXPECT_STREQ(state->GetAttachment("hand"), "");
    // For an unknown slot, setting does nothing and reading gives an empty string.
    state->SetAttachment("nothing", "claw");
    EXPECT_STREQ(state->GetAttachment("nothing"), "");
}

TEST_F(StateOfHero, ExtraAttachmentsShowSpriteFrames)
{
    std::vector<uint32_t> pixels(16 * 16, 0xFFFFFFFF);
    // This is an all-white 16 x 16 texture. The attachment atlas borrows its id and does not own
    // it, as the end of the test checks.
    int texture = GR_Texture_CreateFromPixels(16, 16, pixels.data(), 16 * 16 * 4);
    ASSERT_GE(texture, 0);

    // A sprite without page entries cannot give one.
    tagQKRECT box{0, 0, 3, 3};
    // A sprite added by name alone has no texture page entries.
    int plain = Sprite_AddNamed("spr_plain");
    // The capture starts just before CreateAttachment, so only its error message is compared.
    RunnerTest::ConsoleCapture console;
    state->CreateAttachment("patch", Sprite_Get(plain), 0, 0, 0, 1, 1, 0);
    EXPECT_EQ(console.Text(), "ERROR: Sprite 'spr_plain' is not valid for use as an attachment\n");
    // A refused sprite adds no extra attachment.
    EXPECT_EQ(state->m_extraCount, 0);

    // Frame 3 of a two-frame sprite is its frame 1: 4 x 4 pixels at (8, 4)
    // on the 16 x 16 page.
    QKTPageEntry entries[2] = {};
    entries[1].x = 8;
    entries[1].y = 4;
    entries[1].width = entries[1].height = 4;
    // Both frames lie on the same texture, so only the chosen frame's rectangle decides the UVs.
    entries[0].texture = entries[1].texture = int16_t(texture);
    QKTPageEntry* frames[2] = {&entries[0], &entries[1]};
    int withPages = SpriteFixtures::AddWithPageEntries("spr_patch", 4, 4, 0, 0, box, frames, 2);
    // The arguments after the sprite are frame 3, x 2, y 3, x scale 1, y scale 1 and rotation 90.
    // The checks below confirm x, rotation and the frame that was picked.
    state->CreateAttachment("patch", Sprite_Get(withPages), 3, 2, 3, 1, 1, 90);
    ASSERT_EQ(state->m_extraCount, 1);
    const RegionAttachment* patch = state->m_extraAttachments[0];
    EXPECT_EQ(patch->x, 2);
    EXPECT_EQ(patch->rotation, 90);
    EXPECT_EQ(patch->width, 4);
    // The UVs are the frame's rectangle divided by the 16-pixel page: 8/16 = 0.5, 4/16 = 0.25,
    // (8+4)/16 = 0.75 and (4+4)/16 = 0.5.
    EXPECT_FLOAT_EQ(patch->uvs[REGION_ULX], 0.5f);
    EXPECT_FLOAT_EQ(patch->uvs[REGION_ULY], 0.25f);
    EXPECT_FLOAT_EQ(patch->uvs[REGION_BRX], 0.75f);
    EXPECT_FLOAT_EQ(patch->uvs[REGION_BRY], 0.5f);
    // The extra atlas page carries the borrowed texture id and the sprite's name.
    EXPECT_EQ(AtlasPage_GetTextureId(state->m_extraAtlases[0]->pages), texture);
    EXPECT_STREQ(state->m_extraAtlases[0]->pages->name, "spr_patch");

    // Only SetAttachment finds it, on any slot.
    state->SetAttachment("torso", "patch");
    EXPECT_STREQ(state->GetAttachment("torso"), "patch");
    // The sprites are cleared while the instance still holds the extra attachment, and freeing the
    // instance afterwards still works.
    Sprite_Clear();

    // Freeing the state frees its records but not the borrowed texture.
    state.reset();
    EXPECT_TRUE(GR_Texture_Exists(texture));
    GR_Texture_Free(texture);
}

TEST_F(StateOfHero, ACopyRestartsTrack0AndTakesSkinAttachmentsAndMixes)
{
    std::vector<uint32_t> pixels(16 * 16, 0xFFFFFFFF);
    int texture = GR_Texture_CreateFromPixels(16, 16, pixels.data(), 16 * 16 * 4);
    state->SetAnimation("wave");
    state->Pose(0, 30, 40, 1, 1, 0, nullptr);
    // The time is forced partway through so that a copy restarting from 0 can be told apart from
    // one that copies the time.
    AnimationState_GetCurrent(state->m_state, 0)->time = 1.5f;  // partway through
    state->SetAnimationExt("walk", 1);
    state->SetSkin("gold");
    // This adds a region attachment straight from a texture id. Its arguments include y = 2, which
    // the copy's clone must keep.
    state->AddRegionAttachment("patch", "page", texture, 4, 4, 0, 0, 0.25f, 0.25f, 1, 2, 1, 1, 0);
    state->SetAttachment("torso", "patch");
    state->SetAttachment("hand", "claw");
    state->SetMix("walk", "wave", 0.3f);
    state->m_drawCollision = true;

    // The copy is built over null data and gets everything from CopyFrom.
    CSkeletonInstance copy(nullptr);
    copy.CopyFrom(state.get());
    EXPECT_STREQ(copy.GetAnimation(0), "wave");
    EXPECT_EQ(AnimationState_GetCurrent(copy.m_state, 0)->time, 0);  // from the start
    EXPECT_STREQ(copy.GetAnimation(1), "");                          // only track 0
    EXPECT_STREQ(copy.GetSkin(), "gold");
    EXPECT_STREQ(copy.GetAttachment("torso"), "patch");
    EXPECT_STREQ(copy.GetAttachment("hand"), "claw");
    ASSERT_EQ(copy.m_extraCount, 1);
    // The copy holds its own attachment record but points at the same borrowed texture id.
    EXPECT_NE(copy.m_extraAttachments[0], state->m_extraAttachments[0]);
    EXPECT_EQ(AtlasPage_GetTextureId(copy.m_extraAtlases[0]->pages), texture);
    EXPECT_EQ(copy.m_extraAttachments[0]->y, 2);
    EXPECT_FLOAT_EQ(AnimationStateData_GetMix(copy.m_stateData, SkeletonData_FindAnimation(copy.m_skeletonData, "walk"),
                                              SkeletonData_FindAnimation(copy.m_skeletonData, "wave")),
                    0.3f);
    EXPECT_TRUE(copy.m_drawCollision);
    // The position from the original's last Pose carries over to the copy.
    EXPECT_EQ(copy.m_skeleton->x, 30);
    EXPECT_EQ(copy.m_skeleton->y, 40);
    state.reset();
    GR_Texture_Free(texture);
}

TEST_F(StateOfHero, TheBoxComesFromTheBoundingPolygonsOfThePreviousPose)
{
    // The -1 sentinels show whether a failed call writes to the box.
    tagQKRECT box{-1, -1, -1, -1};
    // Before the first Pose there is no previous pose, so the call fails and leaves the box
    // untouched.
    EXPECT_FALSE(state->GetBoundingBox(&box, 0, 100, 100, 1, 1, 0));  // not posed yet
    EXPECT_EQ(box.left, -1);
    state->Pose(0, 100, 100, 1, 1, 0, nullptr);
    // The box follows the position given here, not the Pose position. The 20 x 20 hitbox centred
    // on (50, 60) gives 40..60 across and 50..70 down.
    ASSERT_TRUE(state->GetBoundingBox(&box, 0, 50, 60, 1, 1, 0));
    EXPECT_EQ(box.left, 40);
    EXPECT_EQ(box.top, 50);
    EXPECT_EQ(box.right, 60);
    EXPECT_EQ(box.bottom, 70);
}

TEST_F(StateOfHero, CollisionTestsUseTheBoundingPolygons)
{
    // The hitbox: 90..110 on both axes at (100, 100).
    auto at = [&](auto test) { return test(0, 100.0f, 100.0f, 1.0f, 1.0f, 0.0f); };
    EXPECT_TRUE(at([&](int f, float x, float y, float sx, float sy, float a) {
        return state->CollidePoint(f, x, y, sx, sy, a, 105, 95);
    }));
    // x = 112 lies past the hitbox's right edge at 110.
    EXPECT_FALSE(state->CollidePoint(0, 100, 100, 1, 1, 0, 112, 100));
    // The segment from x 80 to 100 crosses the left edge at x 90.
    EXPECT_TRUE(state->CollideLine(0, 100, 100, 1, 1, 0, 80, 100, 100, 100));
    EXPECT_FALSE(state->CollideLine(0, 100, 100, 1, 1, 0, 95, 100, 105, 100));  // inside, crossing no edge
    // The rectangle overlaps the hitbox's corner at 105..110.
    EXPECT_TRUE(state->CollideRect(0, 100, 100, 1, 1, 0, 105, 105, 120, 120));
    EXPECT_FALSE(state->CollideRect(0, 100, 100, 1, 1, 0, 95, 95, 105, 105));  // wholly inside
    EXPECT_FALSE(state->CollideRect(0, 100, 100, 1, 1, 0, 120, 120, 130, 130));

    // Unlike a rectangle, an ellipse lying wholly inside the hitbox counts as a hit.
    EXPECT_TRUE(state->CollideEllipse(0, 100, 100, 1, 1, 0, 95, 95, 105, 105));
    EXPECT_FALSE(state->CollideEllipse(0, 100, 100, 1, 1, 0, 120, 120, 130, 130));
    EXPECT_FALSE(state->CollideEllipse(0, 100, 100, 1, 1, 0, 100, 95, 101, 105));  // no width
    // At x scale 2 and 30 degrees, the stretched and turned hitbox still covers the ellipse around
    // (100, 100).
    EXPECT_TRUE(state->CollideEllipse(0, 100, 100, 2, 1, 30, 95, 95, 105, 105));

    CSkeletonInstance other(hero.sprite->m_pSkeletonData);
    // The other skeleton's hitbox at (115, 105) spans 105..125 across, which overlaps 105..110.
    EXPECT_TRUE(state->CollideSkeleton(0, 100, 100, 1, 1, 0, &other, 0, 115, 105, 1, 1, 0));
    EXPECT_FALSE(state->CollideSkeleton(0, 100, 100, 1, 1, 0, &other, 0, 300, 300, 1, 1, 0));
    // At half scale the other hitbox spans 95..105, wholly inside this one, and that is not
    // counted as a collision.
    EXPECT_FALSE(state->CollideSkeleton(0, 100, 100, 1, 1, 0, &other, 0, 100, 100, 0.5f, 0.5f, 0));  // inside

    // This is the sprite's 10 x 10 footprint placed at (100, 100).
    tagQKRECT spriteBox{100, 100, 109, 109};
    // A sprite whose mask covers its left half only.
    int sprite = SpriteFixtures::AddSolid("spr_block", 10, 10, 0, 0, tagQKRECT{0, 0, 9, 9}, 1, true);
    CMask* mask = const_cast<CMask*>(Sprite_Get(sprite)->MaskForFrame(0));
    ASSERT_NE(mask, nullptr);
    for (int y = 0; y < 10; ++y)
        for (int x = 5; x < 10; ++x) mask->data[y * 10 + x] = 0;
    EXPECT_TRUE(
        state->CollideSprite(0, 100, 100, 1, 1, 0, Sprite_Get(sprite), &spriteBox, 0, 100, 100, 1, 1, 0));
    tagQKRECT farBox{200, 200, 209, 209};
    EXPECT_FALSE(state->CollideSprite(0, 100, 100, 1, 1, 0, Sprite_Get(sprite), &farBox, 0, 200, 200, 1, 1, 0));
    // A sprite scaled to nothing covers nothing.
    EXPECT_FALSE(state->CollideSprite(0, 100, 100, 1, 1, 0, Sprite_Get(sprite), &spriteBox, 0, 100, 100, 0, 1, 0));
    // A null sprite is refused.
    EXPECT_FALSE(state->CollideSprite(0, 100, 100, 1, 1, 0, nullptr, &spriteBox, 0, 100, 100, 1, 1, 0));
    // Only set mask pixels count: at x 85 the sprite's solid left half lies
    // left of the hitbox and only its empty right half over it; at x 88
    // part of the solid half reaches in.
    tagQKRECT leftBox{85, 100, 94, 109};
    // At x 85 the solid columns are 85..89, all left of the hitbox edge at 90.
    EXPECT_FALSE(state->CollideSprite(0, 100, 100, 1, 1, 0, Sprite_Get(sprite), &leftBox, 0, 85, 100, 1, 1, 0));
    tagQKRECT nearerBox{88, 100, 97, 109};
    // At x 88 the solid columns are 88..92, so columns 90..92 overlap the hitbox.
    EXPECT_TRUE(state->CollideSprite(0, 100, 100, 1, 1, 0, Sprite_Get(sprite), &nearerBox, 0, 88, 100, 1, 1, 0));
    Sprite_Clear();
}

TEST_F(StateOfHero, BoneMapsReadAndWriteSetupAndPose)
{
    state->Pose(0, 100, 100, 1, 1, 0, nullptr);
    int map = DsMap_Create();
    ASSERT_TRUE(state->GetBoneData("body", map));
    // GetBoneData reports setup values: body's y of 10, a scale of 1 and its parent's name as a
    // string.
    EXPECT_EQ(MapReal(map, "y"), 10);
    EXPECT_EQ(MapReal(map, "xscale"), 1);
    EXPECT_STREQ(DsMap_Get(map)->FindText("parent")->m_value.pRefString->m_pString, "root");
    EXPECT_FALSE(state->GetBoneData("nothing", map));
    // A map id that does not exist makes the read fail.
    EXPECT_FALSE(state->GetBoneData("body", 9999));

    // A second read into the same map keeps the first values.
    DsMap_Clear(map);
    ASSERT_TRUE(state->GetBoneState("arm", map));
    EXPECT_EQ(MapReal(map, "x"), 5);
    // worldX comes back near 5, the bone's local x. It is not shifted by the skeleton's position
    // of 100.
    EXPECT_NEAR(MapReal(map, "worldX"), 5, kTolerance);
    Skeleton_FindBone(state->m_skeleton, "arm")->x = 9;
    ASSERT_TRUE(state->GetBoneState("arm", map));
    EXPECT_EQ(MapReal(map, "x"), 5);
    DsMap_Clear(map);
    EXPECT_TRUE(state->GetBoneState("root", map));
    // The root bone has no parent, so no "parent" key is written.
    EXPECT_EQ(DsMap_Get(map)->FindText("parent"), nullptr);

    // Setting the data reaches every state of the sprite; setting the state
    // only this one.
    DsMap_Clear(map);
    DsMap_AddReal(map, "length", 42);
    // The angle is given as the string "30" and still becomes a rotation of 30.
    DsMap_AddString(map, "angle", "30");
    ASSERT_TRUE(state->SetBoneData("arm", map));
    // SetBoneData writes the shared skeleton data that the sprite owns.
    EXPECT_EQ(SkeletonData_FindBone(hero.sprite->m_pSkeletonData, "arm")->length, 42);
    EXPECT_EQ(SkeletonData_FindBone(hero.sprite->m_pSkeletonData, "arm")->rotation, 30);
    EXPECT_EQ(SkeletonData_FindBone(hero.sprite->m_pSkeletonData, "arm")->x, 5);  // absent: unchanged
    ASSERT_TRUE(state->SetBoneState("arm", map));
    EXPECT_EQ(Skeleton_FindBone(state->m_skeleton, "arm")->rotation, 30);
    EXPECT_FALSE(state->SetBoneState("nothing", map));
    // An invalid map id makes SetBoneData fail.
    EXPECT_FALSE(state->SetBoneData("arm", -1));
    DsMap_Destroy(map);
}
