// Posing: world transforms, flips, the y-down flag, the update cache,
// inverse kinematics, skins, attachments and the setup pose.

#include <cmath>

#include "skeleton_test_support.h"

using namespace SkeletonTest;

namespace {

// Absolute tolerance for values that pass through sine and cosine, where exact float equality
// would fail on rounding.
constexpr float kTolerance = 1e-3f;

using SkeletonPose = SkeletonFixture;

// The world position of a point of a bone's frame.
void Tip(const Bone* bone, float lx, float ly, float* x, float* y) { Bone_LocalToWorld(bone, lx, ly, x, y); }

// Names of the lists of the update cache.
std::vector<std::vector<std::string>> CacheNames(const Skeleton* skeleton)
{
    // Walks boneCacheCount lists, each with its own length in boneCacheCounts, and keeps each
    // bone's setup-data name, so a test can compare a whole cache layout as plain strings.
    std::vector<std::vector<std::string>> lists;
    for (int i = 0; i < skeleton->boneCacheCount; ++i) {
        lists.emplace_back();
        for (int j = 0; j < skeleton->boneCacheCounts[i]; ++j) lists.back().push_back(skeleton->boneCache[i][j]->data->name);
    }
    return lists;
}

}  // namespace

TEST_F(SkeletonPose, RootFollowsSkeletonFlipsAndTheYDownFlag)
{
    // Each row sets the skeleton's two flips and the y-down flag, then gives the root's expected
    // world position and 2 x 2 matrix for a root at (10, 20) turned by 30 degrees.
    struct Case {
        int flipX, flipY, yDown;
        float worldX, worldY;
        float m00, m01, m10, m11;
    };
    // Cosine and sine of the root's 30-degree rotation, the unflipped matrix entries.
    const float c = std::cos(30 * 0.017453292f), s = std::sin(30 * 0.017453292f);
    // With the y-down flag on, y is negated as by a y flip, so turning on both flipY and the flag
    // negates twice and gives back the unflipped row.
    const Case cases[] = {
        {0, 0, 0, 10, 20, c, -s, s, c},
        {1, 0, 0, -10, 20, -c, s, s, c},     // mirrored in x: m00 and m01 negated
        {0, 1, 0, 10, -20, c, -s, -s, -c},
        {0, 0, 1, 10, -20, c, -s, -s, -c},   // y down: the same as a y flip
        {0, 1, 1, 10, 20, c, -s, s, c},      // flipY equal to the flag keeps y
        {1, 1, 1, -10, 20, -c, s, s, c},
    };
    // A root with no parent, so its world transform comes only from its local values, the
    // skeleton's flips and the flag.
    AddBone(data, "root", nullptr, 10, 20, 30);
    Make();
    for (const Case& k : cases) {
        skeleton->flipX = k.flipX;
        skeleton->flipY = k.flipY;
        // The flag is set through a free function, not on the skeleton, so it applies to every
        // bone; the fixture resets it to 0 before and after each test.
        Bone_SetYDown(k.yDown);
        Skeleton_UpdateWorldTransform(skeleton);
        const Bone* root = skeleton->root;
        // Failures are labelled with the three settings as digits, such as 101 for flipX and the
        // y-down flag.
        SCOPED_TRACE(testing::Message() << k.flipX << k.flipY << k.yDown);
        EXPECT_NEAR(root->worldX, k.worldX, kTolerance);
        EXPECT_NEAR(root->worldY, k.worldY, kTolerance);
        EXPECT_NEAR(root->m00, k.m00, kTolerance);
        EXPECT_NEAR(root->m01, k.m01, kTolerance);
        EXPECT_NEAR(root->m10, k.m10, kTolerance);
        EXPECT_NEAR(root->m11, k.m11, kTolerance);
        // The world rotation stays 30 in every case; flips show only in the matrix and position.
        EXPECT_EQ(root->worldRotation, 30);
    }
    // The last case left the flag on, and the getter reads back that value.
    EXPECT_EQ(Bone_IsYDown(), 1);
}

TEST_F(SkeletonPose, ChildrenInheritPositionRotationScaleAndFlips)
{
    AddBone(data, "root", nullptr, 100, 50, 90);
    BoneData* child = AddBone(data, "child", "root", 10, 0, 15);
    // With inheritRotation and inheritScale off, this bone takes only its position from the root,
    // so its world rotation stays 15 and its world scale 1.
    BoneData* free = AddBone(data, "free", "root", 0, 10, 15);
    free->inheritRotation = 0;
    free->inheritScale = 0;
    data->bones[0]->scaleX = 2;
    data->bones[0]->scaleY = 3;
    child->flipX = 1;
    Make();
    Skeleton_UpdateWorldTransform(skeleton);

    // The root turned by 90 degrees (and scaled by 2) takes the child's x
    // axis up.
    EXPECT_NEAR(B("child")->worldX, 100, kTolerance);
    // The root's matrix at 90 degrees with scale (2, 3) is m00 = 0, m01 = -3, m10 = 2, m11 = 0;
    // the local (10, 0) becomes (100 + 0, 50 + 10 * 2) = (100, 70).
    EXPECT_NEAR(B("child")->worldY, 70, kTolerance);
    // 90 from the root plus the child's own 15.
    EXPECT_FLOAT_EQ(B("child")->worldRotation, 105);
    EXPECT_FLOAT_EQ(B("child")->worldScaleX, 2);
    EXPECT_FLOAT_EQ(B("child")->worldScaleY, 3);
    EXPECT_EQ(B("child")->worldFlipX, 1);
    EXPECT_FLOAT_EQ(B("free")->worldRotation, 15);
    EXPECT_FLOAT_EQ(B("free")->worldScaleX, 1);
    // The local (0, 10) goes through m01 = -3, so x = 100 - 30 and the scale 3 shows in the offset
    // even though the bone's own scale is not inherited.
    EXPECT_NEAR(B("free")->worldX, 100 - 30, kTolerance);

    // Flipping the skeleton in x mirrors every world x of the chain.
    float x, y;
    // The tip before the flip, kept to compare with the mirrored one.
    Tip(B("child"), 5, 0, &x, &y);
    skeleton->flipX = 1;
    Skeleton_UpdateWorldTransform(skeleton);
    float mx, my;
    Tip(B("child"), 5, 0, &mx, &my);
    EXPECT_NEAR(B("child")->worldX, -100, kTolerance);
    EXPECT_NEAR(mx, -x, kTolerance);
    EXPECT_NEAR(my, y, kTolerance);
    EXPECT_EQ(B("child")->worldFlipX, 0);  // the two flips cancel
}

TEST_F(SkeletonPose, WorldToLocalInvertsLocalToWorld)
{
    AddBone(data, "root", nullptr, 5, -7, 40);
    // Uniform scale: the conversion undoes the bone's rotation, scale and
    // flips (under a non-uniform scale it keeps the IK solver's convention
    // rather than inverting exactly).
    BoneData* arm = AddBone(data, "arm", "root", 12, 3, -65);
    arm->scaleX = 1.5f;
    arm->scaleY = 1.5f;
    Make();
    // Bit 0 flips the skeleton in x, bit 1 flips the arm in y and bit 2 sets the y-down flag, so
    // all eight combinations are checked.
    for (int flips = 0; flips < 8; ++flips) {
        skeleton->flipX = flips & 1;
        B("arm")->flipY = (flips >> 1) & 1;
        Bone_SetYDown(flips >> 2);
        Skeleton_UpdateWorldTransform(skeleton);
        float wx, wy, lx, ly;
        // Round trip of the local point (3, -4) through world space; it should come back
        // unchanged.
        Bone_LocalToWorld(B("arm"), 3, -4, &wx, &wy);
        Bone_WorldToLocal(B("arm"), wx, wy, &lx, &ly);
        EXPECT_NEAR(lx, 3, kTolerance) << flips;
        EXPECT_NEAR(ly, -4, kTolerance) << flips;
    }
}

TEST_F(SkeletonPose, UpdateCacheSplitsBonesAroundConstraints)
{
    AddBone(data, "root");
    AddBone(data, "upper", "root");
    AddBone(data, "lower", "upper");
    AddBone(data, "hand", "lower");
    AddBone(data, "other", "root");
    AddBone(data, "target", "root");
    Make();
    using Lists = std::vector<std::vector<std::string>>;
    // With no constraint the cache is a single list in bone order.
    EXPECT_EQ(CacheNames(skeleton), (Lists{{"root", "upper", "lower", "hand", "other", "target"}}));
    // Disposes the skeleton so that the data can take a constraint before the next Make builds a
    // new cache.
    Drop();

    AddIk(data, "arm", {"upper", "lower"}, "target");
    Make();
    // The constraint's bones and their descendant hand form a second list after the first.
    EXPECT_EQ(CacheNames(skeleton),
              (Lists{{"root", "upper", "lower", "hand", "other", "target"}, {"upper", "lower", "hand"}}));
    Drop();

    // The hand's own constraint comes first for the hand itself.
    AddIk(data, "grip", {"hand"}, "target");
    Make();
    // The hand leaves the first list and appears in the arm's list and again in a third list of
    // its own.
    EXPECT_EQ(CacheNames(skeleton), (Lists{{"root", "upper", "lower", "other", "target"},
                                           {"upper", "lower", "hand"},
                                           {"hand"}}));
}

TEST_F(SkeletonPose, OneBoneConstraintPointsTheBoneAtItsTarget)
{
    AddBone(data, "root", nullptr, 0, 0, 20);
    AddBone(data, "arm", "root", 0, 0, 10, 10);
    AddBone(data, "target", nullptr, 0, 0);
    IkConstraintData* ik = AddIk(data, "aim", {"arm"}, "target");
    Make();
    // The target is moved on the instance after Make, so only the next world update sees the new
    // position.
    B("target")->x = -5;
    B("target")->y = 5;
    Skeleton_UpdateWorldTransform(skeleton);
    // World direction 135 degrees; the arm keeps its local rotation.
    EXPECT_NEAR(B("arm")->worldRotation, 135, kTolerance);
    // The solver's result lives in the world transform and rotationIK; the bone's local rotation
    // keeps its setup value.
    EXPECT_FLOAT_EQ(B("arm")->rotation, 10);
    float x, y;
    Tip(B("arm"), 10, 0, &x, &y);
    // The tip at length 10 lies on the 135-degree ray from the origin; the radians are turned into
    // degrees.
    EXPECT_NEAR(std::atan2(y, x) * 57.295776f, 135, 0.01f);

    // Half mixed: halfway between the local rotation and the aim.
    Drop();
    // The mix is changed on the setup data between Drop and Make, so the new skeleton's constraint
    // starts from it.
    ik->mix = 0.5f;
    Make();
    B("target")->x = -5;
    B("target")->y = 5;
    Skeleton_UpdateWorldTransform(skeleton);
    // The aim in the parent's frame is 135 - 20 = 115; halfway from the local 10 gives 62.5.
    EXPECT_NEAR(B("arm")->rotationIK, 10 + (115 - 10) * 0.5f, kTolerance);
}

TEST_F(SkeletonPose, TwoBoneConstraintReachesTheTarget)
{
    AddBone(data, "root");
    // Upper and lower each have length 10, so the chain reaches up to 20, and the target at (10,
    // 10) lies 14.14 away: within reach.
    AddBone(data, "upper", "root", 0, 0, 0, 10);
    AddBone(data, "lower", "upper", 10, 0, 0, 10);
    AddBone(data, "target", "root", 10, 10);
    IkConstraintData* ik = AddIk(data, "arm", {"upper", "lower"}, "target");
    // Index 1 holds the result for bend 1 and index 0 the result for bend -1.
    float elbowSide[2];
    for (int bend : {1, -1}) {
        // The bend direction is set on the data before each Make, and the skeleton is dropped at
        // the end of each pass.
        ik->bendDirection = bend;
        Make();
        Skeleton_UpdateWorldTransform(skeleton);
        float x, y;
        Tip(B("lower"), 10, 0, &x, &y);
        EXPECT_NEAR(x, 10, 0.01f) << bend;
        EXPECT_NEAR(y, 10, 0.01f) << bend;
        // The elbow's side of the line from the shoulder to the target.
        elbowSide[bend > 0] = B("lower")->worldX * 10 - B("lower")->worldY * 10;
        Drop();
    }
    // A negative product means the two bend directions put the elbow on opposite sides of the
    // line.
    EXPECT_LT(elbowSide[0] * elbowSide[1], 0);

    // Out of reach: the chain points straight at the target.
    data->bones[3]->x = 40;
    data->bones[3]->y = 0;
    ik->bendDirection = 1;
    Make();
    Skeleton_UpdateWorldTransform(skeleton);
    float x, y;
    Tip(B("lower"), 10, 0, &x, &y);
    // Both bones lie along x, so the tip is at 10 + 10 = 20.
    EXPECT_NEAR(x, 20, 0.01f);
    EXPECT_NEAR(y, 0, 0.01f);
}

TEST_F(SkeletonPose, TwoBoneConstraintEdgeCases)
{
    struct Case {
        const char* what;
        float childX, childLength, mix;
        bool parentTurns;
    };
    const Case cases[] = {
        {"child at the parent's origin", 0, 10, 1, false},
        {"zero-length child", 10, 0, 1, false},
        {"mix 0", 10, 10, 0, false},
    };
    for (const Case& c : cases) {
        // Each case builds fresh data, since the lower bone's offset and length and the mix differ
        // per case; the fixture disposes the last data in TearDown.
        SkeletonData_Dispose(data);
        data = SkeletonData_Create();
        AddBone(data, "root");
        AddBone(data, "upper", "root", 0, 0, 20, 10);
        AddBone(data, "lower", "upper", c.childX, 0, 30, c.childLength);
        AddBone(data, "target", "root", 0, 10);
        AddIk(data, "arm", {"upper", "lower"}, "target", 1, c.mix);
        Make();
        Skeleton_UpdateWorldTransform(skeleton);
        SCOPED_TRACE(c.what);
        // The parent keeps its local rotation of 20 in every case.
        EXPECT_FLOAT_EQ(B("upper")->rotationIK, 20);
        if (c.mix == 0) {
            EXPECT_FLOAT_EQ(B("lower")->rotationIK, 30);
        } else {
            // Only the child turns, toward the target (straight up).
            EXPECT_NEAR(B("lower")->rotationIK, 90 - 20, kTolerance);
            EXPECT_NEAR(B("lower")->worldRotation, 90, kTolerance);
        }
        Drop();
    }
}

TEST_F(SkeletonPose, SkinsAndAttachmentLookups)
{
    AddBone(data, "root");
    AddSlot(data, "head", "root", "face");
    AddSlot(data, "hand", "root");
    AddSlot(data, "hat", "root", "cap");
    Skin* base = AddSkin(data, "default");
    Skin* red = AddSkin(data, "red");
    Skin* blue = AddSkin(data, "blue");
    // Boxes with no vertices, used here only as attachments with identities; the number is the
    // slot index (0 head, 1 hand, 2 hat).
    Attachment* face = AddBox(base, 0, "face", {});
    Attachment* sword = AddBox(base, 1, "sword", {});
    Attachment* redFace = AddBox(red, 0, "face", {});
    Attachment* redSword = AddBox(red, 1, "sword", {});
    Attachment* redCap = AddBox(red, 2, "cap", {});
    Attachment* blueFace = AddBox(blue, 0, "face", {});
    Make();

    // The setup pose takes attachments from the default skin.
    EXPECT_EQ(skeleton->slots[0]->attachment, face);
    EXPECT_EQ(skeleton->slots[1]->attachment, nullptr);
    // The hat's setup attachment "cap" is not in the default skin, so the hat shows nothing.
    EXPECT_EQ(skeleton->slots[2]->attachment, nullptr);

    // From no skin: slots with a setup attachment take the skin's.
    EXPECT_EQ(Skeleton_SetSkinByName(skeleton, "red"), 1);
    EXPECT_EQ(skeleton->skin, red);
    EXPECT_EQ(skeleton->slots[0]->attachment, redFace);
    EXPECT_EQ(skeleton->slots[1]->attachment, nullptr);
    EXPECT_EQ(skeleton->slots[2]->attachment, redCap);

    // The current skin first, then the default skin.
    EXPECT_EQ(Skeleton_GetAttachmentForSlotIndex(skeleton, 1, "sword"), redSword);
    EXPECT_EQ(Skeleton_GetAttachmentForSlotName(skeleton, "hand", "sword"), redSword);
    // An index of -1 or an unknown slot name finds nothing.
    EXPECT_EQ(Skeleton_GetAttachmentForSlotIndex(skeleton, -1, "sword"), nullptr);
    EXPECT_EQ(Skeleton_GetAttachmentForSlotName(skeleton, "nohand", "sword"), nullptr);

    // An unknown skin changes nothing.
    EXPECT_EQ(Skeleton_SetSkinByName(skeleton, "green"), 0);
    EXPECT_EQ(skeleton->skin, red);
    EXPECT_EQ(skeleton->slots[0]->attachment, redFace);

    // From a skin: slots showing the old skin's attachments switch; blue has
    // no cap, so the hat keeps red's.
    EXPECT_EQ(Skeleton_SetSkinByName(skeleton, "blue"), 1);
    EXPECT_EQ(skeleton->slots[0]->attachment, blueFace);
    EXPECT_EQ(skeleton->slots[2]->attachment, redCap);
    // Blue has no sword, so the lookup falls back to the default skin's.
    EXPECT_EQ(Skeleton_GetAttachmentForSlotIndex(skeleton, 1, "sword"), sword);

    // No skin: the field is cleared, attachments stay.
    EXPECT_EQ(Skeleton_SetSkinByName(skeleton, nullptr), 1);
    EXPECT_EQ(skeleton->skin, nullptr);
    EXPECT_EQ(skeleton->slots[0]->attachment, blueFace);

    // Setting attachments by slot name.
    EXPECT_EQ(Skeleton_SetAttachment(skeleton, "hand", "sword"), 1);
    EXPECT_EQ(skeleton->slots[1]->attachment, sword);
    EXPECT_EQ(Skeleton_SetAttachment(skeleton, "hand", "axe"), 0);
    EXPECT_EQ(skeleton->slots[1]->attachment, sword);
    EXPECT_EQ(Skeleton_SetAttachment(skeleton, "foot", "sword"), 0);
    EXPECT_EQ(Skeleton_SetAttachment(skeleton, "hand", nullptr), 1);
    EXPECT_EQ(skeleton->slots[1]->attachment, nullptr);
}

TEST_F(SkeletonPose, SlotAttachmentTimesAndDeformation)
{
    AddBone(data, "root");
    AddSlot(data, "body", "root", "shape");
    Attachment* shape = AddBox(AddSkin(data, "default"), 0, "shape", {});
    Make();
    Slot* slot = skeleton->slots[0];
    // A new slot's attachment time starts at 0.
    EXPECT_EQ(slot->attachmentTime, 0);

    // Advances the skeleton's clock to 2 before the attachment is set.
    Skeleton_Update(skeleton, 2);
    // A made-up deformation count, to see whether setting the attachment clears it.
    slot->attachmentVerticesCount = 4;
    // Setting the same attachment again still clears the deformation.
    Slot_SetAttachment(slot, shape);
    EXPECT_EQ(slot->attachmentVerticesCount, 0);
    // The field holds the skeleton clock at the moment of setting, 2, while the getter gives the
    // time since: after 1.5 more, 3.5 - 2 = 1.5.
    EXPECT_FLOAT_EQ(slot->attachmentTime, 2);
    Skeleton_Update(skeleton, 1.5f);
    EXPECT_FLOAT_EQ(Slot_GetAttachmentTime(slot), 1.5f);
    Slot_SetAttachmentTime(slot, 0.25f);
    EXPECT_FLOAT_EQ(Slot_GetAttachmentTime(slot), 0.25f);
}

TEST_F(SkeletonPose, SetupPoseRestoresBonesSlotsAndConstraints)
{
    BoneData* root = AddBone(data, "root", nullptr, 1, 2, 3);
    root->scaleX = 4;
    root->flipY = 1;
    AddBone(data, "tip", "root", 5);
    SlotData* a = AddSlot(data, "a", "root", "shape");
    a->g = 0.5f;
    AddSlot(data, "b", "tip");
    IkConstraintData* ik = AddIk(data, "ik", {"tip"}, "root", -1, 0.25f);
    Attachment* shape = AddBox(AddSkin(data, "default"), 0, "shape", {});
    Make();
    EXPECT_EQ(skeleton->r + skeleton->g + skeleton->b + skeleton->a, 4);
    // The draw order starts in slot order.
    EXPECT_EQ(skeleton->drawOrder[0], skeleton->slots[0]);
    EXPECT_EQ(skeleton->ikConstraints[0]->bendDirection, -1);
    EXPECT_EQ(skeleton->ikConstraints[0]->target, B("root"));
    EXPECT_EQ(skeleton->slots[1]->bone, B("tip"));

    // Every value below is moved away from the setup data so the reset can be seen.
    Bone* bone = skeleton->root;
    bone->x = bone->y = bone->rotation = bone->scaleX = 9;
    bone->flipY = 0;
    skeleton->slots[0]->g = 1;
    Slot_SetAttachment(skeleton->slots[0], nullptr);
    std::swap(skeleton->drawOrder[0], skeleton->drawOrder[1]);
    skeleton->ikConstraints[0]->mix = 1;
    skeleton->ikConstraints[0]->bendDirection = 1;

    // Restores bones, slot colours and attachments, the draw order and each constraint's mix and
    // bend direction from the setup data.
    Skeleton_SetToSetupPose(skeleton);
    EXPECT_EQ(bone->x, 1);
    EXPECT_EQ(bone->y, 2);
    EXPECT_EQ(bone->rotation, 3);
    // The IK rotation is reset to the setup rotation 3 as well.
    EXPECT_EQ(bone->rotationIK, 3);
    EXPECT_EQ(bone->scaleX, 4);
    EXPECT_EQ(bone->flipY, 1);
    EXPECT_EQ(skeleton->slots[0]->g, 0.5f);
    EXPECT_EQ(skeleton->slots[0]->attachment, shape);
    EXPECT_EQ(skeleton->drawOrder[0], skeleton->slots[0]);
    EXPECT_EQ(skeleton->ikConstraints[0]->mix, 0.25f);
    EXPECT_EQ(skeleton->ikConstraints[0]->bendDirection, -1);
    (void)ik;
}

TEST_F(SkeletonPose, LookupsByNameAndDisposalLeaveNothing)
{
    // The fixture's data is disposed before the counter exists and is made again under it, so the
    // count covers only blocks made from here on.
    SkeletonData_Dispose(data);
    AllocationCounter counter;
    data = SkeletonData_Create();
    AddBone(data, "root");
    AddBone(data, "arm", "root");
    AddBone(data, "target", "root");
    AddSlot(data, "body", "arm");
    AddIk(data, "reach", {"root", "arm"}, "target");
    AddIk(data, "aim", {"arm"}, "target");
    Make();
    EXPECT_EQ(Skeleton_FindBone(skeleton, "arm"), skeleton->bones[1]);
    EXPECT_EQ(Skeleton_FindBoneIndex(skeleton, "target"), 2);
    // Name lookups are case-sensitive: "Target" and "AIM" find nothing.
    EXPECT_EQ(Skeleton_FindBoneIndex(skeleton, "Target"), -1);
    EXPECT_EQ(Skeleton_FindSlot(skeleton, "body"), skeleton->slots[0]);
    EXPECT_EQ(Skeleton_FindSlotIndex(skeleton, "none"), -1);
    EXPECT_EQ(Skeleton_FindIkConstraint(skeleton, "aim"), skeleton->ikConstraints[1]);
    EXPECT_EQ(Skeleton_FindIkConstraint(skeleton, "AIM"), nullptr);
    Skeleton_UpdateCache(skeleton);  // rebuilt, the old lists released
    Drop();
    SkeletonData_Dispose(data);
    // Cleared so that TearDown does not dispose the data again.
    data = nullptr;
    // Live goes up on each successful allocation and down on each free, so 0 means every block
    // made since the counter started was released.
    EXPECT_EQ(AllocationCounter::Live(), 0);
}
