/*
 * Computes texture coordinates and world positions for the attachment kinds. A region does most of
 * its work ahead of time: SetUVs fills the corner coordinates, and UpdateOffset places the four
 * corners in the bone's frame. Each frame, ComputeWorldVertices then only has to pass those 8
 * floats through the bone, so UpdateOffset must run again whenever the placement values change.
 * Mesh kinds rebuild their uvs from regionUVs and the copied region rectangle. Plain meshes and
 * bounding boxes go through a single bone, while skinned meshes sum weighted influences over the
 * skeleton's bones.
 */
#include <cmath>

#include "Files/Skeleton/Attachment.h"
#include "Files/Skeleton/Runtime.h"
#include "Files/Skeleton/Skeleton.h"

namespace {

constexpr float kDegRad = 0.017453292f;

// count floats of x, y pairs through the bone (an odd last float is left).
void PairsToWorld(const Bone* bone, const float* vertices, int count, float* out)
{
    // The translation is the bone's world position plus the skeleton's position. With an identity
    // matrix, worldX 10 and skeleton x 5, the pair (2, 3) gives x 17.
    float x = bone->skeleton->x + bone->worldX, y = bone->skeleton->y + bone->worldY;
    float m00 = bone->m00, m01 = bone->m01, m10 = bone->m10, m11 = bone->m11;
    // For a count of 7, only the pairs at 0, 2 and 4 are written, and out[6] is left as it was.
    for (int i = 0; i + 1 < count; i += 2) {
        float vx = vertices[i], vy = vertices[i + 1];
        out[i] = vx * m00 + vy * m01 + x;
        out[i + 1] = vx * m10 + vy * m11 + y;
    }
}

// Page coordinates from region-relative ones over count floats.
template <typename T>
void UpdateMeshUVs(T* self, int count)
{
    // The old array is released and a new one of count floats is made on every call; a negative
    // count asks for 0 floats. When regionUVs is null, the new array is returned without being
    // filled.
    Runtime_Free(self->uvs);
    self->uvs = RUNTIME_CALLOC(float, count > 0 ? count : 0);
    if (!self->uvs || !self->regionUVs) return;
    float u = self->regionU, v = self->regionV;
    float du = self->regionU2 - u, dv = self->regionV2 - v;
    const float* ruv = self->regionUVs;
    for (int i = 0; i + 1 < count; i += 2) {
        // For the rectangle u 0, v 0, u2 0.5, v2 0.25, the region-relative pair (1, 0) gives (0.5,
        // 0) when not rotated. Rotated, it gives (0, 0): u comes from the second value, and v runs
        // backwards from the first.
        if (self->regionRotate) {
            self->uvs[i] = u + ruv[i + 1] * du;
            self->uvs[i + 1] = v + dv - ruv[i] * dv;
        } else {
            self->uvs[i] = u + ruv[i] * du;
            self->uvs[i + 1] = v + ruv[i + 1] * dv;
        }
    }
}

}  // namespace

void RegionAttachment_SetUVs(RegionAttachment* self, float u, float v, float u2, float v2, int rotate)
{
    float* uvs = self->uvs;
    // The packed image is stored turned on the page, so each corner takes the coordinates that its
    // neighbour has in the unrotated case; bottom-left, for example, takes (u2, v2).
    if (rotate) {
        uvs[REGION_BLX] = u2, uvs[REGION_BLY] = v2;
        uvs[REGION_ULX] = u, uvs[REGION_ULY] = v2;
        uvs[REGION_URX] = u, uvs[REGION_URY] = v;
        uvs[REGION_BRX] = u2, uvs[REGION_BRY] = v;
    } else {
        // v2 is at the bottom and v at the top: page v grows downward.
        uvs[REGION_BLX] = u, uvs[REGION_BLY] = v2;
        uvs[REGION_ULX] = u, uvs[REGION_ULY] = v;
        uvs[REGION_URX] = u2, uvs[REGION_URY] = v;
        uvs[REGION_BRX] = u2, uvs[REGION_BRY] = v2;
    }
}

void RegionAttachment_UpdateOffset(RegionAttachment* self)
{
    float* offset = self->offset;
    // Without an original size there is nothing to scale the packed image
    // by: the quad collapses to its placement point instead of dividing by 0.
    if (self->regionOriginalWidth == 0 || self->regionOriginalHeight == 0) {
        for (int i = 0; i < 8; i += 2) {
            offset[i] = self->x;
            offset[i + 1] = self->y;
        }
        return;
    }
    // Each packed pixel counts for width over original width, times the scale. Take the sample
    // atlas region (size 30, 20, orig 32, 24, offset 1, 2) with width 32, height 24 and scale 1.
    // Both factors are 1, so localX is -16 + 1 = -15, localX2 is 15, localY is -12 + 2 = -10 and
    // localY2 is 10.
    float regionScaleX = self->width / float(self->regionOriginalWidth) * self->scaleX;
    float regionScaleY = self->height / float(self->regionOriginalHeight) * self->scaleY;
    float localX = -0.5f * self->scaleX * self->width + float(self->regionOffsetX) * regionScaleX;
    float localY = -0.5f * self->scaleY * self->height + float(self->regionOffsetY) * regionScaleY;
    float localX2 = localX + float(self->regionWidth) * regionScaleX;
    float localY2 = localY + float(self->regionHeight) * regionScaleY;
    float radians = self->rotation * kDegRad;
    float c = std::cos(radians), s = std::sin(radians);
    // Every corner (px, py) becomes (px·c − py·s + x, py·c + px·s + y). The products are worked
    // out once and shared between the corners that use them.
    float localXCos = localX * c + self->x, localXSin = localX * s;
    float localYCos = localY * c + self->y, localYSin = localY * s;
    float localX2Cos = localX2 * c + self->x, localX2Sin = localX2 * s;
    float localY2Cos = localY2 * c + self->y, localY2Sin = localY2 * s;
    offset[REGION_BLX] = localXCos - localYSin;
    offset[REGION_BLY] = localYCos + localXSin;
    offset[REGION_ULX] = localXCos - localY2Sin;
    offset[REGION_ULY] = localY2Cos + localXSin;
    offset[REGION_URX] = localX2Cos - localY2Sin;
    offset[REGION_URY] = localY2Cos + localX2Sin;
    offset[REGION_BRX] = localX2Cos - localYSin;
    offset[REGION_BRY] = localYCos + localX2Sin;
}

void RegionAttachment_ComputeWorldVertices(const RegionAttachment* self, const Bone* bone, float* worldVertices)
{
    PairsToWorld(bone, self->offset, 8, worldVertices);
}

void MeshAttachment_UpdateUVs(MeshAttachment* self) { UpdateMeshUVs(self, self->verticesCount); }

void MeshAttachment_ComputeWorldVertices(const MeshAttachment* self, const Slot* slot, float* worldVertices)
{
    // An empty mesh leaves worldVertices untouched.
    if (self->verticesCount < 1) return;
    // The slot's values are used only when their count matches this mesh exactly; any other count
    // falls back to the mesh's own vertices.
    const float* vertices = slot->attachmentVerticesCount == self->verticesCount ? slot->attachmentVertices
                                                                                 : self->vertices;
    PairsToWorld(slot->bone, vertices, self->verticesCount, worldVertices);
}

void SkinnedMeshAttachment_UpdateUVs(SkinnedMeshAttachment* self) { UpdateMeshUVs(self, self->uvsCount); }

void SkinnedMeshAttachment_ComputeWorldVertices(const SkinnedMeshAttachment* self, const Slot* slot,
                                                float* worldVertices)
{
    const Skeleton* skeleton = slot->bone->skeleton;
    Bone* const* skeletonBones = skeleton->bones;
    const int* bones = self->bones;
    const float* weights = self->weights;
    // Deformed values are used whenever the slot holds any; they are read
    // only as far as the slot holds them.
    const float* deform = slot->attachmentVerticesCount != 0 ? slot->attachmentVertices : nullptr;
    int deformCount = deform ? slot->attachmentVerticesCount : 0;
    // b walks bones (a count n, then n bone indices per vertex), w walks weights (three floats per
    // influence), and f walks deform (two floats per influence, not per vertex).
    int b = 0, w = 0, f = 0;
    // Every index is checked against its array: the counts come from the
    // skeleton text and need not agree with each other.
    for (int out = 0; out + 1 < self->uvsCount && b < self->bonesCount; out += 2) {
        float wx = 0, wy = 0;
        int n = bones[b++];
        for (int k = 0; k < n && b < self->bonesCount && w + 2 < self->weightsCount; ++k, w += 3, f += 2) {
            int index = bones[b++];
            float vx = weights[w], vy = weights[w + 1], weight = weights[w + 2];
            if (f + 1 < deformCount) {
                vx += deform[f];
                vy += deform[f + 1];
            }
            // A bone index out of range drops its influence, but the loop step still moves w and f
            // on, so the influences after it stay aligned.
            if (index < 0 || index >= skeleton->bonesCount) continue;
            const Bone* bone = skeletonBones[index];
            wx += (vx * bone->m00 + vy * bone->m01 + bone->worldX) * weight;
            wy += (vx * bone->m10 + vy * bone->m11 + bone->worldY) * weight;
        }
        // The skeleton's position is added once to the weighted sum, not to each influence.
        worldVertices[out] = wx + skeleton->x;
        worldVertices[out + 1] = wy + skeleton->y;
    }
}

void BoundingBoxAttachment_ComputeWorldVertices(const BoundingBoxAttachment* self, const Bone* bone,
                                                float* worldVertices)
{
    // Unlike meshes, bounding boxes take no slot, so deformed values never apply to them.
    PairsToWorld(bone, self->vertices, self->verticesCount, worldVertices);
}
