#include <cmath>

#include "Files/Skeleton/Runtime.h"
#include "Files/Skeleton/Skeleton.h"

namespace {

constexpr float kDegRad = 0.017453292f;
constexpr float kRadDeg = 57.295776f;

// The y-down flag.  Main thread only, like the rest of the runtime.
int g_yDown = 0;

// Flags are ints used as bools: compare and combine their truth values.
inline bool Flag(int value) { return value != 0; }

// True when a bone's world frame is mirrored (x flip against the y flip as
// the y axis direction sees it).
inline bool Mirrored(const Bone* bone) { return Flag(bone->worldFlipX) != (Flag(bone->worldFlipY) != Flag(g_yDown)); }

// Turns an angle in degrees into (-180, 180] by one step either way.
inline float WrapOnce(float degrees)
{
    if (degrees > 180) return degrees - 360;
    if (degrees < -180) return degrees + 360;
    return degrees;
}

}  // namespace

void Bone_SetYDown(int yDown) { g_yDown = yDown; }
int Bone_IsYDown() { return g_yDown; }

Bone* Bone_Create(BoneData* data, Skeleton* skeleton, Bone* parent)
{
    Bone* self = RUNTIME_NEW(Bone);
    self->data = data;
    self->skeleton = skeleton;
    self->parent = parent;
    Bone_SetToSetupPose(self);
    return self;
}

void Bone_Dispose(Bone* self) { Runtime_Free(self); }

void Bone_SetToSetupPose(Bone* self)
{
    const BoneData* data = self->data;
    self->x = data->x;
    self->y = data->y;
    self->rotation = data->rotation;
    self->rotationIK = data->rotation;
    self->scaleX = data->scaleX;
    self->scaleY = data->scaleY;
    self->flipX = data->flipX;
    self->flipY = data->flipY;
}

void Bone_UpdateWorldTransform(Bone* self)
{
    const Bone* parent = self->parent;
    if (parent) {
        self->worldX = self->x * parent->m00 + self->y * parent->m01 + parent->worldX;
        self->worldY = self->x * parent->m10 + self->y * parent->m11 + parent->worldY;
        if (self->data->inheritScale) {
            self->worldScaleX = parent->worldScaleX * self->scaleX;
            self->worldScaleY = parent->worldScaleY * self->scaleY;
        } else {
            self->worldScaleX = self->scaleX;
            self->worldScaleY = self->scaleY;
        }
        self->worldRotation = self->data->inheritRotation ? parent->worldRotation + self->rotationIK : self->rotationIK;
        self->worldFlipX = Flag(parent->worldFlipX) != Flag(self->flipX);
        self->worldFlipY = Flag(parent->worldFlipY) != Flag(self->flipY);
    } else {
        const Skeleton* skeleton = self->skeleton;
        self->worldX = skeleton->flipX ? -self->x : self->x;
        self->worldY = Flag(skeleton->flipY) != Flag(g_yDown) ? -self->y : self->y;
        self->worldScaleX = self->scaleX;
        self->worldScaleY = self->scaleY;
        self->worldRotation = self->rotationIK;
        self->worldFlipX = Flag(skeleton->flipX) != Flag(self->flipX);
        self->worldFlipY = Flag(skeleton->flipY) != Flag(self->flipY);
    }
    float radians = self->worldRotation * kDegRad;
    float c = std::cos(radians), s = std::sin(radians);
    if (self->worldFlipX) {
        self->m00 = -c * self->worldScaleX;
        self->m01 = s * self->worldScaleY;
    } else {
        self->m00 = c * self->worldScaleX;
        self->m01 = -s * self->worldScaleY;
    }
    if (Flag(self->worldFlipY) != Flag(g_yDown)) {
        self->m10 = -s * self->worldScaleX;
        self->m11 = -c * self->worldScaleY;
    } else {
        self->m10 = s * self->worldScaleX;
        self->m11 = c * self->worldScaleY;
    }
}

// The inverse of Bone_LocalToWorld for a uniform world scale, flips
// included.  Under a non-uniform scale the diagonal entries stand in each
// other's place; the two-bone solver, which rescales the result by the
// world scale itself, is built on exactly this form, so it is kept.
void Bone_WorldToLocal(const Bone* self, float worldX, float worldY, float* localX, float* localY)
{
    float dx = worldX - self->worldX, dy = worldY - self->worldY;
    float m00 = self->m00, m11 = self->m11;
    if (Mirrored(self)) {
        m00 = -m00;
        m11 = -m11;
    }
    float invDet = 1 / (m00 * m11 - self->m01 * self->m10);
    *localX = (m00 * dx - self->m01 * dy) * invDet;
    *localY = (m11 * dy - self->m10 * dx) * invDet;
}

void Bone_LocalToWorld(const Bone* self, float localX, float localY, float* worldX, float* worldY)
{
    *worldX = localX * self->m00 + localY * self->m01 + self->worldX;
    *worldY = localX * self->m10 + localY * self->m11 + self->worldY;
}

void IkConstraint_Apply1(Bone* bone, float targetX, float targetY, float alpha)
{
    float parentRotation = bone->data->inheritRotation && bone->parent ? bone->parent->worldRotation : 0;
    float rotation = bone->rotation;
    float rotationIK = std::atan2(targetY - bone->worldY, targetX - bone->worldX) * kRadDeg;
    if (Mirrored(bone)) rotationIK = -rotationIK;
    bone->rotationIK = rotation + (rotationIK - parentRotation - rotation) * alpha;
}

void IkConstraint_Apply2(Bone* parent, Bone* child, float targetX, float targetY, int bendDirection, float alpha)
{
    // A child outside any hierarchy has no frame to bend in.
    if (!child->parent) return;
    float parentRotation = parent->rotation, childRotation = child->rotation;
    if (alpha == 0) {
        child->rotationIK = childRotation;
        parent->rotationIK = parentRotation;
        return;
    }
    // The target in the space of the parent's parent.
    float tx, ty;
    if (const Bone* grandparent = parent->parent) {
        Bone_WorldToLocal(grandparent, targetX, targetY, &tx, &ty);
        tx = (tx - parent->x) * grandparent->worldScaleX;
        ty = (ty - parent->y) * grandparent->worldScaleY;
    } else {
        tx = targetX - parent->x;
        ty = targetY - parent->y;
    }
    // The child's position in the parent's space.
    float childX, childY;
    if (child->parent == parent) {
        childX = child->x;
        childY = child->y;
    } else {
        float worldX, worldY;
        Bone_LocalToWorld(child->parent, child->x, child->y, &worldX, &worldY);
        Bone_WorldToLocal(parent, worldX, worldY, &childX, &childY);
    }
    childX *= parent->worldScaleX;
    childY *= parent->worldScaleY;
    float offset = std::atan2(childY, childX);
    float lengthSquared = childX * childX + childY * childY;
    float len1 = lengthSquared == 0 ? 0 : std::sqrt(lengthSquared);
    float len2 = child->data->length * child->worldScaleX;
    float cosDenom = 2 * len1 * len2;
    if (cosDenom < 0.0001f) {
        // A chain without length cannot bend: only the child turns.
        child->rotationIK = childRotation + (std::atan2(ty, tx) * kRadDeg - parentRotation - childRotation) * alpha;
        return;
    }
    float cosine = (tx * tx + ty * ty - lengthSquared - len2 * len2) / cosDenom;
    if (!(cosine >= -1)) cosine = -1;  // also NaN
    else if (cosine > 1) cosine = 1;
    float childAngle = std::acos(cosine) * float(bendDirection);
    float adjacent = len1 + len2 * cosine, opposite = len2 * std::sin(childAngle);
    float parentAngle = std::atan2(ty * adjacent - tx * opposite, tx * adjacent + ty * opposite);
    float rotation = WrapOnce((parentAngle - offset) * kRadDeg - parentRotation);
    parent->rotationIK = parentRotation + rotation * alpha;
    rotation = WrapOnce((childAngle + offset) * kRadDeg - childRotation);
    child->rotationIK =
        childRotation + (rotation + parent->worldRotation - child->parent->worldRotation) * alpha;
}
