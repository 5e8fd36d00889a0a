// Attachment geometry (texture coordinates, region corners, world
// vertices) and skeleton bounds.

#include <cmath>
#include <vector>

#include "Files/Skeleton/SkeletonBounds.h"
#include "skeleton_test_support.h"

using namespace SkeletonTest;

namespace {

constexpr float kTolerance = 1e-3f;

void ExpectFloats(const float* actual, std::vector<float> expected, const char* what)
{
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], kTolerance) << what << " [" << i << "]";
}

using SkeletonGeometry = SkeletonFixture;

}  // namespace

TEST(SkeletonRegion, CornerOffsets)
{
    struct Case {
        const char* what;
        float x, y, rotation, scaleX, scaleY, width, height;
        int offsetX, offsetY, regionWidth, regionHeight, originalWidth, originalHeight;
        std::vector<float> corners;
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, 1, 1, 100, 50, 0, 0, 100, 50, 100, 50, {-50, -25, -50, 25, 50, 25, 50, -25}},
        {"turned 90", 0, 0, 90, 1, 1, 100, 50, 0, 0, 100, 50, 100, 50, {25, -50, -25, -50, -25, 50, 25, 50}},
        {"moved and scaled", 5, 7, 0, 2, 1, 100, 50, 0, 0, 100, 50, 100, 50, {-95, -18, -95, 32, 105, 32, 105, -18}},
        // The packer cut a border: the packed pixels sit at (10, 5) of the
        // 100x50 original, and the attachment shows it at twice the size.
        {"stripped border", 0, 0, 0, 1, 1, 200, 100, 10, 5, 80, 30, 100, 50, {-80, -40, -80, 20, 80, 20, 80, -40}},
        // Without an original size the quad collapses to its point.
        {"no original width", 3, 4, 30, 1, 1, 100, 50, 0, 0, 100, 50, 0, 50, {3, 4, 3, 4, 3, 4, 3, 4}},
        {"no original height", 3, 4, 30, 1, 1, 100, 50, 0, 0, 100, 50, 100, 0, {3, 4, 3, 4, 3, 4, 3, 4}},
    };
    for (const Case& c : cases) {
        RegionAttachment* region = RegionAttachment_Create("r");
        region->x = c.x;
        region->y = c.y;
        region->rotation = c.rotation;
        region->scaleX = c.scaleX;
        region->scaleY = c.scaleY;
        region->width = c.width;
        region->height = c.height;
        region->regionOffsetX = c.offsetX;
        region->regionOffsetY = c.offsetY;
        region->regionWidth = c.regionWidth;
        region->regionHeight = c.regionHeight;
        region->regionOriginalWidth = c.originalWidth;
        region->regionOriginalHeight = c.originalHeight;
        RegionAttachment_UpdateOffset(region);
        ExpectFloats(region->offset, c.corners, c.what);
        for (float v : region->offset) EXPECT_TRUE(std::isfinite(v)) << c.what;
        Attachment_Dispose(region);
    }
}

TEST(SkeletonRegion, CornerTextureCoordinates)
{
    RegionAttachment* region = RegionAttachment_Create("r");
    RegionAttachment_SetUVs(region, 0.1f, 0.2f, 0.3f, 0.4f, 0);
    ExpectFloats(region->uvs, {0.1f, 0.4f, 0.1f, 0.2f, 0.3f, 0.2f, 0.3f, 0.4f}, "upright");
    RegionAttachment_SetUVs(region, 0.1f, 0.2f, 0.3f, 0.4f, 1);
    ExpectFloats(region->uvs, {0.3f, 0.4f, 0.1f, 0.4f, 0.1f, 0.2f, 0.3f, 0.2f}, "turned");
    Attachment_Dispose(region);
}

TEST(SkeletonMesh, PageCoordinatesFromRegionCoordinates)
{
    MeshAttachment* mesh = MeshAttachment_Create("m");
    mesh->verticesCount = 4;
    mesh->regionUVs = RUNTIME_MALLOC(float, 4);
    const float ruv[4] = {0, 0, 1, 0.5f};
    std::copy(ruv, ruv + 4, mesh->regionUVs);
    mesh->regionU = 0.5f;
    mesh->regionV = 0.25f;
    mesh->regionU2 = 0.75f;
    mesh->regionV2 = 0.5f;
    MeshAttachment_UpdateUVs(mesh);
    ExpectFloats(mesh->uvs, {0.5f, 0.25f, 0.75f, 0.375f}, "upright");
    // Turned: u runs along the region's v, v back along its u.
    mesh->regionRotate = 1;
    MeshAttachment_UpdateUVs(mesh);
    ExpectFloats(mesh->uvs, {0.5f, 0.5f, 0.625f, 0.25f}, "turned");
    Attachment_Dispose(mesh);

    SkinnedMeshAttachment* skinned = SkinnedMeshAttachment_Create("s");
    skinned->uvsCount = 2;
    skinned->regionUVs = RUNTIME_MALLOC(float, 2);
    skinned->regionUVs[0] = 1;
    skinned->regionUVs[1] = 1;
    skinned->regionU2 = skinned->regionV2 = 0.5f;
    SkinnedMeshAttachment_UpdateUVs(skinned);
    ExpectFloats(skinned->uvs, {0.5f, 0.5f}, "skinned");
    Attachment_Dispose(skinned);
}

TEST_F(SkeletonGeometry, WorldVerticesOfEveryKind)
{
    AddBone(data, "root", nullptr, 100, 50, 90);
    AddSlot(data, "slot", "root");
    Make();
    skeleton->x = 1000;
    skeleton->y = 2000;
    Bone* root = skeleton->bones[0];
    Slot* slot = skeleton->slots[0];

    // A region: each corner through the bone (turned by 90) and moved by the
    // skeleton's position.
    RegionAttachment* region = RegionAttachment_Create("r");
    region->width = region->regionWidth = region->regionOriginalWidth = 100;
    region->height = region->regionHeight = region->regionOriginalHeight = 50;
    RegionAttachment_UpdateOffset(region);
    float out[8];
    RegionAttachment_ComputeWorldVertices(region, root, out);
    ExpectFloats(out, {1125, 2000, 1075, 2000, 1075, 2100, 1125, 2100}, "region");
    Attachment_Dispose(region);

    // A mesh uses the slot's deformed vertices only when they have its count.
    MeshAttachment* mesh = MeshAttachment_Create("m");
    mesh->verticesCount = 4;
    mesh->vertices = RUNTIME_MALLOC(float, 4);
    const float own[4] = {10, 0, 0, 10};
    std::copy(own, own + 4, mesh->vertices);
    float deformed[4] = {20, 0, 0, 20};
    slot->attachmentVertices = nullptr;
    slot->attachmentVerticesCount = 0;
    MeshAttachment_ComputeWorldVertices(mesh, slot, out);
    ExpectFloats(out, {1100, 2060, 1090, 2050}, "mesh");
    slot->attachmentVertices = deformed;
    slot->attachmentVerticesCount = 2;
    MeshAttachment_ComputeWorldVertices(mesh, slot, out);
    ExpectFloats(out, {1100, 2060, 1090, 2050}, "mesh with deformation of another count");
    slot->attachmentVerticesCount = 4;
    MeshAttachment_ComputeWorldVertices(mesh, slot, out);
    ExpectFloats(out, {1100, 2070, 1080, 2050}, "deformed mesh");
    slot->attachmentVertices = nullptr;
    slot->attachmentVerticesCount = 0;
    Attachment_Dispose(mesh);

    // A bounding box through a given bone, never deformed.
    BoundingBoxAttachment* box = BoundingBoxAttachment_Create("b");
    box->verticesCount = 2;
    box->vertices = RUNTIME_MALLOC(float, 2);
    box->vertices[0] = 0;
    box->vertices[1] = 5;
    BoundingBoxAttachment_ComputeWorldVertices(box, root, out);
    ExpectFloats(out, {1095, 2050}, "box");
    Attachment_Dispose(box);
}

TEST_F(SkeletonGeometry, SkinnedVerticesAreWeightedOverTheirBones)
{
    AddBone(data, "root", nullptr, 100, 50);
    AddBone(data, "up", "root", 0, 10, 90);
    AddSlot(data, "slot", "up");
    Make();
    skeleton->x = 1;
    skeleton->y = 2;
    // Vertex 0: (10, 0) on "up" alone.  Vertex 1: (4, 0) half on root, half
    // on "up".
    SkinnedMeshAttachment* mesh = SkinnedMeshAttachment_Create("s");
    const int bones[] = {1, 1, 2, 0, 1};
    const float weights[] = {10, 0, 1, 4, 0, 0.5f, 4, 0, 0.5f};
    mesh->bonesCount = 5;
    mesh->bones = RUNTIME_MALLOC(int, 5);
    std::copy(bones, bones + 5, mesh->bones);
    mesh->weightsCount = 9;
    mesh->weights = RUNTIME_MALLOC(float, 9);
    std::copy(weights, weights + 9, mesh->weights);
    mesh->uvsCount = 4;
    Slot* slot = skeleton->slots[0];
    float out[4];
    SkinnedMeshAttachment_ComputeWorldVertices(mesh, slot, out);
    // "up" is at (100, 60) turned 90: its x axis points up.
    ExpectFloats(out, {101, 72, 0.5f * 104 + 0.5f * 100 + 1, 0.5f * 50 + 0.5f * 64 + 2}, "weighted");

    // Deformed values move each influence; any count is used, as far as it
    // goes (here the first vertex only).
    float deformed[2] = {0, 3};
    slot->attachmentVertices = deformed;
    slot->attachmentVerticesCount = 2;
    SkinnedMeshAttachment_ComputeWorldVertices(mesh, slot, out);
    ExpectFloats(out, {98, 72, 103, 59}, "deformed");
    slot->attachmentVertices = nullptr;
    slot->attachmentVerticesCount = 0;

    // Bone indices outside the skeleton are passed over.
    mesh->bones[1] = 9;
    SkinnedMeshAttachment_ComputeWorldVertices(mesh, slot, out);
    ExpectFloats(out, {1, 2}, "unknown bone");
    Attachment_Dispose(mesh);
}

TEST(SkeletonPolygon, ContainsPointByTheEvenOddRule)
{
    Polygon* triangle = Polygon_Create(6);
    const float v[] = {0, 0, 10, 0, 0, 10};
    std::copy(v, v + 6, triangle->vertices);
    triangle->count = 6;
    struct Case {
        float x, y;
        bool inside;
    };
    const Case cases[] = {
        {2, 2, true}, {5, 5, true},  // on the slanted edge: inside
        {8, 8, false}, {0, 5, false},  // on the left edge: outside
        {-1, 1, false}, {1, -1, false}, {4.9f, 5, true},
    };
    for (const Case& c : cases) EXPECT_EQ(Polygon_ContainsPoint(triangle, c.x, c.y), c.inside) << c.x << "," << c.y;

    struct Segment {
        float x1, y1, x2, y2;
        bool crosses;
    };
    const Segment segments[] = {
        {-5, 5, 5, 5, true},     // through the left edge
        {2, 2, 3, 3, false},     // wholly inside
        {20, 20, 30, 30, false}, // wholly outside
        {2, 0, 8, 0, false},     // along the bottom edge, away from its corners
        {5, -5, 5, 1, true},     // ends just past the bottom edge
        {5, -5, 5, -1, false},   // ends short of it
    };
    for (const Segment& s : segments)
        EXPECT_EQ(Polygon_IntersectsSegment(triangle, s.x1, s.y1, s.x2, s.y2), s.crosses)
            << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2;

    triangle->count = 0;
    EXPECT_FALSE(Polygon_ContainsPoint(triangle, 2, 2));
    EXPECT_FALSE(Polygon_IntersectsSegment(triangle, -5, 5, 5, 5));
    Polygon_Dispose(triangle);
}

TEST_F(SkeletonGeometry, BoundsWithoutBoundingBoxesContainNothing)
{
    AddBone(data, "root");
    AddSlot(data, "slot", "root", "face");
    AddBox(AddSkin(data, "default"), 1, "face", {0, 0, 1, 0, 0, 1});  // another slot's
    Make();
    SkeletonBounds* bounds = SkeletonBounds_Create();
    EXPECT_EQ(bounds->minX, 0);
    SkeletonBounds_Update(bounds, skeleton, true);
    EXPECT_EQ(bounds->count, 0);
    EXPECT_GT(bounds->minX, bounds->maxX);
    for (float p : {0.0f, 1.0f, -1e9f, 1e9f, 2147483648.0f, -2147483648.0f})
        EXPECT_FALSE(SkeletonBounds_AabbContainsPoint(bounds, p, p)) << p;
    EXPECT_EQ(SkeletonBounds_ContainsPoint(bounds, 0, 0), nullptr);
    SkeletonBounds_Dispose(bounds);
}

TEST_F(SkeletonGeometry, BoundsGatherBoundingBoxesInSlotOrder)
{
    AddBone(data, "root", nullptr, 10, 20);
    AddSlot(data, "back", "root", "big");
    AddSlot(data, "region", "root");
    AddSlot(data, "front", "root", "small");
    Skin* skin = AddSkin(data, "default");
    BoundingBoxAttachment* big = AddBox(skin, 0, "big", {0, 0, 10, 0, 10, 10, 0, 10});
    BoundingBoxAttachment* small = AddBox(skin, 2, "small", {4, 4, 6, 4, 6, 6});
    Make();
    // Drawn in the other order: bounds still follow slot order.
    std::swap(skeleton->drawOrder[0], skeleton->drawOrder[2]);

    AllocationCounter counter;
    SkeletonBounds* bounds = SkeletonBounds_Create();
    SkeletonBounds_Update(bounds, skeleton, true);
    ASSERT_EQ(bounds->count, 2);
    EXPECT_EQ(bounds->boundingBoxes[0], big);
    EXPECT_EQ(bounds->boundingBoxes[1], small);
    EXPECT_EQ(bounds->capacity, 3);
    EXPECT_FLOAT_EQ(bounds->minX, 10);
    EXPECT_FLOAT_EQ(bounds->minY, 20);
    EXPECT_FLOAT_EQ(bounds->maxX, 20);
    EXPECT_FLOAT_EQ(bounds->maxY, 30);

    // A point in both boxes is reported with the first slot's.
    EXPECT_EQ(SkeletonBounds_ContainsPoint(bounds, 15, 25), big);
    EXPECT_EQ(SkeletonBounds_ContainsPoint(bounds, 12, 22), big);
    EXPECT_EQ(SkeletonBounds_ContainsPoint(bounds, 30, 30), nullptr);
    EXPECT_EQ(SkeletonBounds_IntersectsSegment(bounds, 0, 25, 40, 25), big);
    EXPECT_EQ(SkeletonBounds_IntersectsSegment(bounds, 0, 0, 5, 5), nullptr);
    EXPECT_EQ(SkeletonBounds_GetPolygon(bounds, small), bounds->polygons[1]);
    EXPECT_EQ(SkeletonBounds_GetPolygon(bounds, nullptr), nullptr);
    EXPECT_EQ(bounds->polygons[1]->count, 6);
    EXPECT_FLOAT_EQ(bounds->polygons[1]->vertices[0], 14);

    // Updates reuse what they have; a polygon grows only for a bigger box.
    Polygon* first = bounds->polygons[0];
    Polygon* second = bounds->polygons[1];
    int blocks = AllocationCounter::Total();
    skeleton->x = 100;
    SkeletonBounds_Update(bounds, skeleton, true);
    EXPECT_EQ(AllocationCounter::Total(), blocks);
    EXPECT_EQ(bounds->polygons[0], first);
    EXPECT_FLOAT_EQ(bounds->minX, 110);
    // Without the slot of the big box, the small box takes polygon 0.
    Slot_SetAttachment(skeleton->slots[0], nullptr);
    SkeletonBounds_Update(bounds, skeleton, true);
    EXPECT_EQ(bounds->count, 1);
    EXPECT_EQ(bounds->polygons[0], first);
    EXPECT_EQ(bounds->polygons[1], second);
    EXPECT_EQ(bounds->polygons[0]->count, 6);

    // Without the box update the box is left inverted.
    SkeletonBounds_Update(bounds, skeleton, false);
    EXPECT_FALSE(SkeletonBounds_AabbContainsPoint(bounds, 115, 25));
    SkeletonBounds_Dispose(bounds);
    EXPECT_EQ(AllocationCounter::Live(), 0);
}

TEST(SkeletonBoundsBox, SegmentAndOverlapQueries)
{
    SkeletonBounds box{};
    box.minX = 0;
    box.minY = 0;
    box.maxX = 10;
    box.maxY = 10;
    struct Segment {
        float x1, y1, x2, y2;
        bool crosses;
    };
    const Segment segments[] = {
        {-5, 5, 15, 5, true},
        {5, -5, 6, 15, true},
        {-5, -5, -1, 20, false},   // both left of the box
        {11, 0, 20, 5, false},
        {-5, 12, 5, 20, false},    // above, sloping away
        {-2, 7, 3, 12, true},      // cuts the upper-left corner
        {-5, 12, 12, -5, true},    // the diagonal across
    };
    for (const Segment& s : segments)
        EXPECT_EQ(SkeletonBounds_AabbIntersectsSegment(&box, s.x1, s.y1, s.x2, s.y2), s.crosses)
            << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2;

    SkeletonBounds other{};
    other.minX = 9;
    other.minY = 9;
    other.maxX = 20;
    other.maxY = 20;
    EXPECT_TRUE(SkeletonBounds_AabbIntersectsSkeleton(&box, &other));
    other.minX = 10;  // touching edges do not overlap
    EXPECT_FALSE(SkeletonBounds_AabbIntersectsSkeleton(&box, &other));
    EXPECT_TRUE(SkeletonBounds_AabbContainsPoint(&box, 10, 0));
}
