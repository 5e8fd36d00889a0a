/*
 * Turns the bounding-box attachments of a posed skeleton into world-space polygons and answers hit
 * tests against them. SkeletonBounds_Update must run after the skeleton's world transform; it
 * fills boundingBoxes and polygons in step, so index i of both names the same box. The queries
 * then read only the first count entries and the min/max box. Polygons and arrays are reused
 * across updates and replaced only when too small.
 */
#include "Files/Skeleton/SkeletonBounds.h"

#include "Files/Skeleton/Runtime.h"
#include "Files/Skeleton/Skeleton.h"

Polygon* Polygon_Create(int capacity)
{
    Polygon* self = RUNTIME_NEW(Polygon);
    self->capacity = capacity > 0 ? capacity : 0;
    self->vertices = RUNTIME_CALLOC(float, self->capacity);
    return self;
}

void Polygon_Dispose(Polygon* self)
{
    if (!self) return;
    Runtime_Free(self->vertices);
    Runtime_Free(self);
}

bool Polygon_ContainsPoint(const Polygon* self, float x, float y)
{
    const float* v = self->vertices;
    // An odd trailing float is dropped, so a half-filled pair is never read. Starting prev at the
    // last vertex makes the first edge the one that closes the polygon; with no vertices the loop
    // never runs and the result is false.
    int count = self->count & ~1;
    bool inside = false;
    for (int i = 0, prev = count - 2; i < count; prev = i, i += 2) {
        float vx = v[i], vy = v[i + 1];
        float px = v[prev], py = v[prev + 1];
        // An edge counts when y lies between its ends, one side strict, so a vertex on the ray is
        // counted once; that also keeps py - vy nonzero. Example: square (0,0),(2,0),(2,2),(0,2)
        // and point (1,1): only the closing edge (0,2)-(0,0) meets y = 1 at x = 0 < 1, so inside
        // ends true.
        if (((vy < y && py >= y) || (py < y && vy >= y)) && vx + (y - vy) / (py - vy) * (px - vx) < x)
            inside = !inside;
    }
    return inside;
}

namespace {
// Inclusive in either order, so a crossing exactly at an endpoint counts.
inline bool Between(float value, float a, float b) { return (value >= a && value <= b) || (value >= b && value <= a); }
}

bool Polygon_IntersectsSegment(const Polygon* self, float x1, float y1, float x2, float y2)
{
    const float* v = self->vertices;
    int count = self->count & ~1;
    if (count == 0) return false;
    // d1 and d2 are the cross products of each segment's ends; with d3 they give the meeting point
    // of the two infinite lines. Example: segment (0,1)-(3,1) against edge (2,0)-(2,2): d1 = -3,
    // d2 = 4, d3 = 6, giving x = 2, y = 1, inside both ranges, so true.
    float w12 = x1 - x2, h12 = y1 - y2;
    float d1 = x1 * y2 - y1 * x2;
    // Starting from the last vertex makes the first edge the closing one.
    float x3 = v[count - 2], y3 = v[count - 1];
    for (int i = 0; i < count; i += 2) {
        float x4 = v[i], y4 = v[i + 1];
        float d2 = x3 * y4 - y3 * x4;
        float w34 = x3 - x4, h34 = y3 - y4;
        float d3 = w12 * h34 - h12 * w34;
        // A zero d3 means the lines are parallel, and that edge is skipped.
        if (d3 != 0) {
            float x = (d1 * w34 - w12 * d2) / d3;
            if (Between(x, x3, x4) && Between(x, x1, x2)) {
                float y = (d1 * h34 - h12 * d2) / d3;
                if (Between(y, y3, y4) && Between(y, y1, y2)) return true;
            }
        }
        x3 = x4;
        y3 = y4;
    }
    return false;
}

SkeletonBounds* SkeletonBounds_Create() { return RUNTIME_NEW(SkeletonBounds); }

void SkeletonBounds_Dispose(SkeletonBounds* self)
{
    if (!self) return;
    // Loops to capacity, not count, because polygons from earlier, larger updates are kept; unused
    // entries may be null, which Polygon_Dispose ignores.
    for (int i = 0; i < self->capacity; ++i) Polygon_Dispose(self->polygons[i]);
    Runtime_Free(self->polygons);
    Runtime_Free(self->boundingBoxes);
    Runtime_Free(self);
}

void SkeletonBounds_Update(SkeletonBounds* self, const Skeleton* skeleton, bool updateAabb)
{
    // At most one polygon per slot, so capacity slotsCount bounds count. Old polygons are carried
    // over for reuse; the attachment array is not, since each entry is rewritten before it is
    // read.
    if (self->capacity < skeleton->slotsCount) {
        Polygon** polygons = RUNTIME_CALLOC(Polygon*, skeleton->slotsCount);
        for (int i = 0; i < self->capacity; ++i) polygons[i] = self->polygons[i];
        Runtime_Free(self->polygons);
        self->polygons = polygons;
        Runtime_Free(self->boundingBoxes);
        self->boundingBoxes = RUNTIME_CALLOC(BoundingBoxAttachment*, skeleton->slotsCount);
        self->capacity = skeleton->slotsCount;
    }
    // Min starts at the large positive bound and max at its negative, so any vertex inside that
    // range replaces them.
    self->minX = self->minY = 2147483648.0f;
    self->maxX = self->maxY = -2147483648.0f;
    self->count = 0;
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        const Slot* slot = skeleton->slots[i];
        Attachment* attachment = slot->attachment;
        if (!attachment || attachment->type != ATTACHMENT_BOUNDING_BOX) continue;
        auto* boundingBox = static_cast<BoundingBoxAttachment*>(attachment);
        self->boundingBoxes[self->count] = boundingBox;
        Polygon* polygon = self->polygons[self->count];
        int verticesCount = boundingBox->verticesCount > 0 ? boundingBox->verticesCount : 0;
        // A kept polygon is reused when it has room; otherwise it is replaced by one of exactly
        // verticesCount floats.
        if (!polygon || polygon->capacity < verticesCount) {
            Polygon_Dispose(polygon);
            polygon = Polygon_Create(verticesCount);
            self->polygons[self->count] = polygon;
        }
        polygon->count = verticesCount;
        // The polygon's count is set first, so its buffer holds at least verticesCount floats when
        // it is handed over with the slot's bone.
        BoundingBoxAttachment_ComputeWorldVertices(boundingBox, slot->bone, polygon->vertices);
        if (updateAabb) {
            // j + 1 < verticesCount skips an odd trailing float.
            for (int j = 0; j + 1 < verticesCount; j += 2) {
                float x = polygon->vertices[j], y = polygon->vertices[j + 1];
                if (x < self->minX) self->minX = x;
                if (y < self->minY) self->minY = y;
                if (x > self->maxX) self->maxX = x;
                if (y > self->maxY) self->maxY = y;
            }
        }
        ++self->count;
    }
}

bool SkeletonBounds_AabbContainsPoint(const SkeletonBounds* self, float x, float y)
{
    return x >= self->minX && x <= self->maxX && y >= self->minY && y <= self->maxY;
}

bool SkeletonBounds_AabbIntersectsSegment(const SkeletonBounds* self, float x1, float y1, float x2, float y2)
{
    float minX = self->minX, minY = self->minY, maxX = self->maxX, maxY = self->maxY;
    // Both ends on the outer side of one edge, boundary included, means no crossing.
    if ((x1 <= minX && x2 <= minX) || (y1 <= minY && y2 <= minY) || (x1 >= maxX && x2 >= maxX) ||
        (y1 >= maxY && y2 >= maxY))
        return false;
    // Tests where the segment's line meets each side line, strictly inside the box. Example: box
    // 0..10 on both axes, segment (-5,5)-(15,5): m = 0, so at x = 0 the line has y = 5, which is
    // inside, so true.
    float m = (y2 - y1) / (x2 - x1);
    float y = m * (minX - x1) + y1;
    if (y > minY && y < maxY) return true;
    y = m * (maxX - x1) + y1;
    if (y > minY && y < maxY) return true;
    float x = (minY - y1) / m + x1;
    if (x > minX && x < maxX) return true;
    x = (maxY - y1) / m + x1;
    return x > minX && x < maxX;
}

bool SkeletonBounds_AabbIntersectsSkeleton(const SkeletonBounds* self, const SkeletonBounds* other)
{
    // Strict comparisons: boxes that only touch do not intersect.
    return self->minX < other->maxX && self->maxX > other->minX && self->minY < other->maxY &&
           self->maxY > other->minY;
}

BoundingBoxAttachment* SkeletonBounds_ContainsPoint(const SkeletonBounds* self, float x, float y)
{
    // Slot order, so the first box that holds the point wins when boxes overlap.
    for (int i = 0; i < self->count; ++i)
        if (Polygon_ContainsPoint(self->polygons[i], x, y)) return self->boundingBoxes[i];
    return nullptr;
}

BoundingBoxAttachment* SkeletonBounds_IntersectsSegment(const SkeletonBounds* self, float x1, float y1, float x2,
                                                        float y2)
{
    for (int i = 0; i < self->count; ++i)
        if (Polygon_IntersectsSegment(self->polygons[i], x1, y1, x2, y2)) return self->boundingBoxes[i];
    return nullptr;
}

Polygon* SkeletonBounds_GetPolygon(const SkeletonBounds* self, const BoundingBoxAttachment* boundingBox)
{
    // Matches the attachment pointer, and only among the polygons in use.
    for (int i = 0; i < self->count; ++i)
        if (self->boundingBoxes[i] == boundingBox) return self->polygons[i];
    return nullptr;
}
