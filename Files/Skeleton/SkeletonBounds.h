#pragma once
// The bounding-box attachments of a posed skeleton as world-space polygons,
// with the axis-aligned box around them, for hit tests.  Polygons and
// arrays are kept from one update to the next and only grow.

#include "Files/Skeleton/Attachment.h"

struct Skeleton;

struct Polygon {
    float* vertices;           // x, y pairs in world space
    int count;                 // floats in use
    int capacity;              // floats allocated
};

Polygon* Polygon_Create(int capacity);
void Polygon_Dispose(Polygon* self);
// Even-odd rule; a point exactly on an edge's crossing is not counted.
bool Polygon_ContainsPoint(const Polygon* self, float x, float y);
// True when the segment crosses an edge (parallel edges never do).
bool Polygon_IntersectsSegment(const Polygon* self, float x1, float y1, float x2, float y2);

struct SkeletonBounds {
    int count;                               // polygons in use
    BoundingBoxAttachment** boundingBoxes;   // the attachment of each polygon in use
    Polygon** polygons;                      // capacity entries, kept for reuse (may be null)
    float minX, minY, maxX, maxY;            // the box around the polygons in use
    int capacity;
};

SkeletonBounds* SkeletonBounds_Create();
void SkeletonBounds_Dispose(SkeletonBounds* self);
// One polygon per slot (slot order) whose attachment is a bounding box; the
// box is recomputed when updateAabb is set and otherwise left inverted
// (it contains nothing).
void SkeletonBounds_Update(SkeletonBounds* self, const Skeleton* skeleton, bool updateAabb);

bool SkeletonBounds_AabbContainsPoint(const SkeletonBounds* self, float x, float y);
bool SkeletonBounds_AabbIntersectsSegment(const SkeletonBounds* self, float x1, float y1, float x2, float y2);
bool SkeletonBounds_AabbIntersectsSkeleton(const SkeletonBounds* self, const SkeletonBounds* other);
// The bounding box of the first polygon (slot order) that holds the point,
// or null.
BoundingBoxAttachment* SkeletonBounds_ContainsPoint(const SkeletonBounds* self, float x, float y);
// The bounding box of the first polygon the segment crosses, or null.
BoundingBoxAttachment* SkeletonBounds_IntersectsSegment(const SkeletonBounds* self, float x1, float y1, float x2,
                                                        float y2);
// The polygon made from that attachment, or null.
Polygon* SkeletonBounds_GetPolygon(const SkeletonBounds* self, const BoundingBoxAttachment* boundingBox);
