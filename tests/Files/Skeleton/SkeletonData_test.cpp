// Setup records, skins, lookups and attachment loaders.

#include "Files/Skeleton/Animation.h"
#include "Files/Skeleton/AttachmentLoader.h"
#include "Files/Skeleton/Host.h"
#include "skeleton_test_support.h"

using namespace SkeletonTest;

namespace {

// A timeline kind of its own, to see that animations dispose their timelines.
int g_timelinesDisposed = 0;
// Dispose function for this file's own timeline kind. It counts each call, runs Timeline_Deinit
// and then frees the block allocated with RUNTIME_NEW. SkeletonData_Dispose must reach it once per
// timeline for the count in DisposeReleasesEverythingItLists to read 2.
void CountingTimelineDispose(Timeline* timeline)
{
    ++g_timelinesDisposed;
    // Deinit runs while the block is still allocated; the free comes last.
    Timeline_Deinit(timeline);
    Runtime_Free(timeline);
}
// Apply function that does nothing; the timelines in this file are only created and disposed,
// never applied.
void NoApply(const Timeline*, Skeleton*, float, float, FiredEvents*, float) {}

// An atlas of one page and one region "hero" (10, 20, 30 x 40 on a 100 x
// 100 page, cut from a 50 x 60 original at 1, 2) and an atlas loader over it.
struct OneRegionLoader {
    // Builds the atlas text in memory: a page line with its settings, then the single region,
    // whose rotate flag comes from the argument.
    explicit OneRegionLoader(bool rotate)
    {
        std::string text = std::string("p.png\nsize: 100,100\nformat: A\nfilter: L,L\nrepeat: none\n") +
                           "hero\n  rotate: " + (rotate ? "true" : "false") +
                           "\n  xy: 10, 20\n  size: 30, 40\n  orig: 50, 60\n  offset: 1, 2\n  index: 0\n";
        // The text length is passed explicitly. A null atlas is only reported, and the loader is
        // still created over it.
        atlas = Atlas_Create(text.c_str(), int(text.size()), "", nullptr);
        EXPECT_NE(atlas, nullptr);
        loader = AtlasAttachmentLoader_Create(atlas);
    }
    ~OneRegionLoader()
    {
        // Released in the reverse order of construction: the loader first, then the atlas it was
        // created from.
        AttachmentLoader_Dispose(loader);
        Atlas_Dispose(atlas);
    }
    template <typename T>
    T* New(int type, const char* name)
    {
        // Always passes a null skin and the path "hero", so every attachment binds to the one
        // region whatever its name. The cast is unchecked, so the caller must pass the type code
        // that matches T.
        return static_cast<T*>(AttachmentLoader_NewAttachment(loader, nullptr, type, name, "hero"));
    }

    Atlas* atlas = nullptr;
    AtlasAttachmentLoader* loader = nullptr;
};

}  // namespace

TEST(SkeletonData, CreatedRecordsStartWithTheirDefaults)
{
    AllocationCounter counter;
    // Fields not given to the create call start from the values checked below: unit scales, both
    // inherit flags on, no flip and zero length.
    BoneData* bone = BoneData_Create("b", nullptr);
    EXPECT_STREQ(bone->name, "b");
    EXPECT_EQ(bone->scaleX, 1);
    EXPECT_EQ(bone->scaleY, 1);
    EXPECT_EQ(bone->inheritScale, 1);
    EXPECT_EQ(bone->inheritRotation, 1);
    EXPECT_EQ(bone->flipX, 0);
    EXPECT_EQ(bone->length, 0);

    SlotData* slot = SlotData_Create("s", bone);
    EXPECT_EQ(slot->boneData, bone);
    // Each of the four color channels starts at 1, so their sum is 4.
    EXPECT_EQ(slot->r + slot->g + slot->b + slot->a, 4);
    EXPECT_EQ(slot->attachmentName, nullptr);
    // Setting the name twice checks that the second copy replaces the first. The live count at the
    // end shows the replaced copy was freed, and null clears the name.
    SlotData_SetAttachmentName(slot, "first");
    SlotData_SetAttachmentName(slot, "second");
    EXPECT_STREQ(slot->attachmentName, "second");
    SlotData_SetAttachmentName(slot, nullptr);
    EXPECT_EQ(slot->attachmentName, nullptr);

    IkConstraintData* ik = IkConstraintData_Create("ik");
    EXPECT_EQ(ik->bendDirection, 1);
    EXPECT_EQ(ik->mix, 1);

    RegionAttachment* region = RegionAttachment_Create("r");
    EXPECT_EQ(region->type, ATTACHMENT_REGION);
    EXPECT_EQ(region->scaleX, 1);
    EXPECT_EQ(region->scaleY, 1);
    EXPECT_EQ(region->a, 1);
    MeshAttachment* mesh = MeshAttachment_Create("m");
    SkinnedMeshAttachment* skinned = SkinnedMeshAttachment_Create("sm");
    BoundingBoxAttachment* box = BoundingBoxAttachment_Create("bb");
    EXPECT_EQ(mesh->type, ATTACHMENT_MESH);
    EXPECT_EQ(mesh->r, 1);
    EXPECT_EQ(skinned->type, ATTACHMENT_SKINNED_MESH);
    EXPECT_EQ(skinned->a, 1);
    EXPECT_EQ(box->type, ATTACHMENT_BOUNDING_BOX);
    EXPECT_STREQ(box->name, "bb");

    // All four kinds go through the shared Attachment_Dispose, and the live count of zero shows
    // each kind's own blocks were released.
    Attachment_Dispose(region);
    Attachment_Dispose(mesh);
    Attachment_Dispose(skinned);
    Attachment_Dispose(box);
    IkConstraintData_Dispose(ik);
    SlotData_Dispose(slot);
    BoneData_Dispose(bone);
    EXPECT_EQ(AllocationCounter::Live(), 0);
}

TEST(SkeletonData, DisposeReleasesEverythingItLists)
{
    AllocationCounter counter;
    g_timelinesDisposed = 0;
    SkeletonData* data = SkeletonData_Create();
    // Version and hash are heap copies, so SkeletonData_Dispose must free them for the live count
    // to reach zero.
    data->version = RUNTIME_COPY_TEXT("3.1");
    data->hash = RUNTIME_COPY_TEXT("abc");
    AddBone(data, "root");
    AddBone(data, "arm", "root");
    AddSlot(data, "body", "root", "box");
    AddIk(data, "reach", {"root", "arm"}, "root");
    EventData* event = EventData_Create("step");
    event->stringValue = RUNTIME_COPY_TEXT("text");
    Append(data->events, data->eventsCount, event);

    Skin* skin = AddSkin(data, "default");
    AddBox(skin, 0, "box", {0, 0, 1, 0, 0, 1});
    MeshAttachment* mesh = MeshAttachment_Create("mesh");
    mesh->path = RUNTIME_COPY_TEXT("mesh");
    // The arrays are filled by hand. A verticesCount of 6 is three x, y pairs, matching the six
    // floats of regionUVs.
    mesh->vertices = RUNTIME_CALLOC(float, 6);
    mesh->regionUVs = RUNTIME_CALLOC(float, 6);
    mesh->triangles = RUNTIME_CALLOC(int, 3);
    mesh->edges = RUNTIME_CALLOC(int, 2);
    mesh->verticesCount = 6;
    MeshAttachment_UpdateUVs(mesh);
    // The second call replaces the uvs from the first, and the final live count shows that the
    // earlier block was freed.
    MeshAttachment_UpdateUVs(mesh);  // replaces its uvs
    Skin_AddAttachment(skin, 0, "mesh", mesh);
    SkinnedMeshAttachment* skinned = SkinnedMeshAttachment_Create("skinned");
    skinned->bones = RUNTIME_CALLOC(int, 2);
    skinned->weights = RUNTIME_CALLOC(float, 3);
    skinned->regionUVs = RUNTIME_CALLOC(float, 2);
    // uvsCount gives SkinnedMeshAttachment_UpdateUVs the length of regionUVs, here two floats.
    skinned->uvsCount = 2;
    SkinnedMeshAttachment_UpdateUVs(skinned);
    Skin_AddAttachment(skin, 0, "skinned", skinned);
    RegionAttachment* region = RegionAttachment_Create("region");
    region->path = RUNTIME_COPY_TEXT("region");
    Skin_AddAttachment(skin, 0, "region", region);
    // An empty second skin checks that disposing a skin with no entries is handled.
    AddSkin(data, "other");

    // The count 2 sizes the timelines array that the loop fills. "idle" below gets 0 to cover an
    // animation with no timelines.
    Animation* animation = Animation_Create("walk", 2);
    for (int i = 0; i < 2; ++i) {
        Timeline* timeline = RUNTIME_NEW(Timeline);
        Timeline_Init(timeline, TIMELINE_ROTATE, CountingTimelineDispose, NoApply);
        animation->timelines[i] = timeline;
    }
    Append(data->animations, data->animationsCount, animation);
    Append(data->animations, data->animationsCount, Animation_Create("idle", 0));

    EXPECT_EQ(SkeletonData_FindAnimation(data, "idle"), data->animations[1]);
    SkeletonData_Dispose(data);
    // Two calls show that each timeline went through its own dispose function.
    EXPECT_EQ(g_timelinesDisposed, 2);
    EXPECT_EQ(AllocationCounter::Live(), 0);
}

TEST(SkeletonData, LookupsAreExactAndFindTheFirst)
{
    SkeletonData* data = SkeletonData_Create();
    // Lookups on fresh, empty arrays return null or -1.
    EXPECT_EQ(SkeletonData_FindBone(data, "root"), nullptr);  // empty arrays
    EXPECT_EQ(SkeletonData_FindSlotIndex(data, "body"), -1);
    AddBone(data, "root");
    BoneData* arm = AddBone(data, "arm", "root");
    // A second bone with the same name: lookups return the first one, at index 1.
    AddBone(data, "arm", "root");
    AddSlot(data, "body", "root");
    AddSlot(data, "hand", "arm");
    AddIk(data, "reach", {"arm"}, "root");
    AddSkin(data, "default");
    Skin* red = AddSkin(data, "red");
    Append(data->events, data->eventsCount, EventData_Create("hit"));

    EXPECT_EQ(SkeletonData_FindBone(data, "arm"), arm);
    EXPECT_EQ(SkeletonData_FindBoneIndex(data, "arm"), 1);
    // Unlike JSON member names, these lookups are case-sensitive.
    EXPECT_EQ(SkeletonData_FindBoneIndex(data, "Arm"), -1);
    EXPECT_EQ(SkeletonData_FindBone(data, nullptr), nullptr);
    EXPECT_EQ(SkeletonData_FindSlotIndex(data, "hand"), 1);
    EXPECT_EQ(SkeletonData_FindSlotIndex(data, "HAND"), -1);
    EXPECT_EQ(SkeletonData_FindSlot(data, "body"), data->slots[0]);
    EXPECT_EQ(SkeletonData_FindSkin(data, "red"), red);
    EXPECT_EQ(SkeletonData_FindSkin(data, "Red"), nullptr);
    EXPECT_STREQ(SkeletonData_FindEvent(data, "hit")->name, "hit");
    EXPECT_EQ(SkeletonData_FindIkConstraint(data, "reach"), data->ikConstraints[0]);
    // No animations were added, so the lookup finds nothing.
    EXPECT_EQ(SkeletonData_FindAnimation(data, "walk"), nullptr);
    SkeletonData_Dispose(data);
}

TEST(SkeletonSkin, EntriesAreFoundNewestFirst)
{
    AllocationCounter counter;
    Skin* skin = Skin_Create("s");
    Attachment* first = BoundingBoxAttachment_Create("a");
    Attachment* second = BoundingBoxAttachment_Create("a");
    // The same slot and name are added twice. The later entry wins lookups, but the earlier one
    // stays in the skin.
    Skin_AddAttachment(skin, 2, "head", first);
    Skin_AddAttachment(skin, 1, "one", BoundingBoxAttachment_Create("one"));
    Skin_AddAttachment(skin, 2, "head", second);
    Skin_AddAttachment(skin, 1, "two", BoundingBoxAttachment_Create("two"));

    EXPECT_EQ(Skin_GetAttachment(skin, 2, "head"), second);
    EXPECT_EQ(Skin_GetAttachment(skin, 1, "head"), nullptr);
    EXPECT_EQ(Skin_GetAttachment(skin, 2, "Head"), nullptr);
    // The index counts a slot's entries from the newest, so slot 1 lists "two" then "one", and
    // index 2 is past its end.
    EXPECT_STREQ(Skin_GetAttachmentName(skin, 1, 0), "two");
    EXPECT_STREQ(Skin_GetAttachmentName(skin, 1, 1), "one");
    EXPECT_EQ(Skin_GetAttachmentName(skin, 1, 2), nullptr);
    EXPECT_STREQ(Skin_GetAttachmentName(skin, 2, 1), "head");
    // A slot with no entries gives null for any index.
    EXPECT_EQ(Skin_GetAttachmentName(skin, 3, 0), nullptr);

    // The skin owns every attachment, the hidden one too.
    Skin_Dispose(skin);
    // Both "head" entries were freed, so the skin owns the hidden one as well.
    EXPECT_EQ(AllocationCounter::Live(), 0);
}

TEST(SkeletonSkin, AttachAllSwitchesOnlySlotsShowingTheOldSkin)
{
    SkeletonData* data = SkeletonData_Create();
    AddBone(data, "root");
    AddSlot(data, "a", "root", "shape");
    AddSlot(data, "b", "root", "shape");
    AddSlot(data, "c", "root", "shape");
    Skin* oldSkin = AddSkin(data, "old");
    Skin* newSkin = AddSkin(data, "new");
    Skin* third = AddSkin(data, "third");
    // Empty vertex lists are enough, since only the identity of each box is compared.
    Attachment* oldA = AddBox(oldSkin, 0, "shape", {});
    AddBox(oldSkin, 1, "shape", {});
    Attachment* oldC = AddBox(oldSkin, 2, "shape", {});
    // Entries stored under an unknown slot name belong to no slot.
    AddBox(oldSkin, -1, "shape", {});
    AddBox(newSkin, -1, "shape", {});
    Attachment* newA = AddBox(newSkin, 0, "shape", {});
    Attachment* newB = AddBox(newSkin, 1, "shape", {});
    Attachment* thirdB = AddBox(third, 1, "shape", {});

    Skeleton* skeleton = Skeleton_Create(data);
    // Setting the old skin gives each slot its setup attachment "shape" from that skin.
    ASSERT_TRUE(Skeleton_SetSkinByName(skeleton, "old"));
    EXPECT_EQ(skeleton->slots[0]->attachment, oldA);
    // Slot b shows an attachment from elsewhere.
    Slot_SetAttachment(skeleton->slots[1], thirdB);

    // A slot switches only when it shows the old skin's entry for its own index and the new skin
    // has an entry under that name. Slot a moves from oldA to newA, and slot b keeps thirdB.
    // Entries under -1 match no slot.
    Skin_AttachAll(newSkin, skeleton, oldSkin);
    EXPECT_EQ(skeleton->slots[0]->attachment, newA);
    EXPECT_EQ(skeleton->slots[1]->attachment, thirdB);
    // The new skin has nothing for slot c: it keeps the old attachment.
    EXPECT_EQ(skeleton->slots[2]->attachment, oldC);
    (void)newB;
    // The skeleton is disposed before the data it was created from.
    Skeleton_Dispose(skeleton);
    SkeletonData_Dispose(data);
}

TEST(SkeletonLoader, AtlasLoaderBindsAttachmentsToRegions)
{
    AllocationCounter counter;
    {
        OneRegionLoader one(false);
        auto* region = one.New<RegionAttachment>(ATTACHMENT_REGION, "face");
        ASSERT_NE(region, nullptr);
        EXPECT_STREQ(region->name, "face");
        // The region's renderer object is the atlas's first region, which is its only one.
        EXPECT_EQ(region->rendererObject, one.atlas->regions);
        // Offset, packed size and original size are copied from the atlas text: offset 1, 2, size
        // 30 x 40 and orig 50 x 60.
        EXPECT_EQ(region->regionOffsetX, 1);
        EXPECT_EQ(region->regionOffsetY, 2);
        EXPECT_EQ(region->regionWidth, 30);
        EXPECT_EQ(region->regionHeight, 40);
        EXPECT_EQ(region->regionOriginalWidth, 50);
        EXPECT_EQ(region->regionOriginalHeight, 60);
        // Corner uvs: bottom-left (u, v2), upper-left (u, v), upper-right (u2, v).
        EXPECT_FLOAT_EQ(region->uvs[REGION_BLX], 0.1f);
        // Worked from the page size 100: u = 10/100 = 0.1, v = 20/100 = 0.2, u2 = (10+30)/100 =
        // 0.4 and v2 = (20+40)/100 = 0.6.
        EXPECT_FLOAT_EQ(region->uvs[REGION_BLY], 0.6f);
        EXPECT_FLOAT_EQ(region->uvs[REGION_ULY], 0.2f);
        EXPECT_FLOAT_EQ(region->uvs[REGION_URX], 0.4f);

        auto* mesh = one.New<MeshAttachment>(ATTACHMENT_MESH, "m");
        ASSERT_NE(mesh, nullptr);
        // A mesh gets the region's bounds (regionU 0.1, regionV2 0.6) instead of corner uvs.
        EXPECT_FLOAT_EQ(mesh->regionU, 0.1f);
        EXPECT_FLOAT_EQ(mesh->regionV2, 0.6f);
        EXPECT_EQ(mesh->regionRotate, 0);
        EXPECT_EQ(mesh->regionOriginalHeight, 60);
        // Its uvs stay null until UpdateUVs maps its own regionUVs into these bounds.
        EXPECT_EQ(mesh->uvs, nullptr);  // made later from its own uvs
        auto* skinned = one.New<SkinnedMeshAttachment>(ATTACHMENT_SKINNED_MESH, "sm");
        ASSERT_NE(skinned, nullptr);
        EXPECT_EQ(skinned->type, ATTACHMENT_SKINNED_MESH);
        EXPECT_FLOAT_EQ(skinned->regionU2, 0.4f);

        Attachment_Dispose(region);
        Attachment_Dispose(mesh);
        Attachment_Dispose(skinned);
    }
    // Checked after the block closes, so the loader's destructor has already released the loader
    // and the atlas.
    EXPECT_EQ(AllocationCounter::Live(), 0);
}

TEST(SkeletonLoader, FailuresKeepTheirErrorTextsUntilTheNextRequest)
{
    AllocationCounter counter;
    // An atlas built from empty text has no regions, so every region lookup fails.
    Atlas* empty = Atlas_Create("", 0, "", nullptr);
    AtlasAttachmentLoader* loader = AtlasAttachmentLoader_Create(empty);

    struct Case {
        int type;
        const char* path;
        const char* error1;
        const char* error2;
    };
    // Each failure sets a fixed message in error1 and the detail in error2: the type number as
    // text, or the requested path.
    const Case cases[] = {
        {7, "x", "Unknown attachment type: ", "7"},
        {-3, "x", "Unknown attachment type: ", "-3"},
        {ATTACHMENT_REGION, "arm/left", "Region not found: ", "arm/left"},
        {ATTACHMENT_MESH, "m", "Region not found: ", "m"},
        {ATTACHMENT_SKINNED_MESH, "s", "Region not found: ", "s"},
    };
    for (const Case& c : cases) {
        // Mesh and skinned mesh fail the same way as a region, because each needs a region.
        EXPECT_EQ(AttachmentLoader_NewAttachment(loader, nullptr, c.type, "name", c.path), nullptr);
        EXPECT_STREQ(loader->error1, c.error1);
        EXPECT_STREQ(loader->error2, c.error2);
    }
    // A bounding box needs no region; the request clears the last error.
    Attachment* box = AttachmentLoader_NewAttachment(loader, nullptr, ATTACHMENT_BOUNDING_BOX, "bb", "none");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->type, ATTACHMENT_BOUNDING_BOX);
    // A successful request leaves both error fields null.
    EXPECT_EQ(loader->error1, nullptr);
    EXPECT_EQ(loader->error2, nullptr);

    // This failure leaves fresh error texts on the loader, which the dispose below must free for
    // the live count to reach zero.
    EXPECT_EQ(AttachmentLoader_NewAttachment(loader, nullptr, 9, "name", "p"), nullptr);
    Attachment_Dispose(box);
    AttachmentLoader_Dispose(loader);  // releases the error texts too
    Atlas_Dispose(empty);
    EXPECT_EQ(AllocationCounter::Live(), 0);
}

TEST(SkeletonLoader, RotatedRegionsTurnTheirCornerCoordinates)
{
    OneRegionLoader one(true);
    auto* region = one.New<RegionAttachment>(ATTACHMENT_REGION, "face");
    ASSERT_NE(region, nullptr);
    // The check compares against the region's own u, v, u2 and v2 rather than literal numbers.
    const AtlasRegion* r = one.atlas->regions;
    // (u2, v2), (u, v2), (u, v), (u2, v)
    const float expected[8] = {r->u2, r->v2, r->u, r->v2, r->u, r->v, r->u2, r->v};
    // Against the unrotated order, each corner takes the pair of the one before it, so the first
    // corner, bottom-left, gets (u2, v2).
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(region->uvs[i], expected[i]) << i;
    auto* mesh = one.New<MeshAttachment>(ATTACHMENT_MESH, "m");
    // Meshes receive the flag as regionRotate rather than having it turned into corner uvs.
    EXPECT_EQ(mesh->regionRotate, 1);
    Attachment_Dispose(region);
    Attachment_Dispose(mesh);
}
