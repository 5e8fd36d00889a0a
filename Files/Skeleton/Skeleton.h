#pragma once
// The posable skeleton: one Bone per bone data, one Slot per slot data, one
// IkConstraint per constraint data, a draw order, the current skin, a tint,
// two flips and a position.  Animations write local bone values, slot
// colours, attachments and the draw order; Skeleton_UpdateWorldTransform
// turns local bone values into world matrices, running the inverse-
// kinematics constraints between the groups of bones that depend on them.
// World values are relative to the skeleton's x, y, which the attachment
// geometry adds.  The setup data is shared and never changed here.
//
// Angles are degrees, arithmetic single precision.

#include "Files/Skeleton/Attachment.h"
#include "Files/Skeleton/SkeletonData.h"

struct Skeleton;

// The y-down flag: 1 makes the world's y axis point down (the root's y and
// the second row of every world matrix change sign).  Initially 0.
void Bone_SetYDown(int yDown);
int Bone_IsYDown();

struct Bone {
    BoneData* data;            // shared setup values
    Skeleton* skeleton;
    Bone* parent;              // null only for a root
    float x, y;                // local position
    float rotation;            // local rotation: what animations write
    float rotationIK;          // what the world transform uses (constraints replace it)
    float scaleX, scaleY;
    int flipX, flipY;
    float m00, m01, worldX;    // first row of the world matrix, world x
    float m10, m11, worldY;    // second row, world y (relative to the skeleton)
    float worldRotation;
    float worldScaleX, worldScaleY;
    int worldFlipX, worldFlipY;
};

// A new bone in its setup pose.
Bone* Bone_Create(BoneData* data, Skeleton* skeleton, Bone* parent);
void Bone_Dispose(Bone* self);
void Bone_SetToSetupPose(Bone* self);
// World values from the local ones; the parent must be up to date.
void Bone_UpdateWorldTransform(Bone* self);
void Bone_WorldToLocal(const Bone* self, float worldX, float worldY, float* localX, float* localY);
void Bone_LocalToWorld(const Bone* self, float localX, float localY, float* worldX, float* worldY);

struct Slot {
    SlotData* data;            // shared
    Bone* bone;
    float r, g, b, a;
    Attachment* attachment;    // owned by a skin or the instance, never the slot
    int attachmentVerticesCapacity;
    int attachmentVerticesCount;
    float* attachmentVertices; // deformed vertices (owned)
    float attachmentTime;      // skeleton time when the attachment was set
};

// A new slot in its setup pose (attachment time = skeleton time).
Slot* Slot_Create(SlotData* data, Bone* bone);
void Slot_Dispose(Slot* self);
// Colour and setup attachment from the data.
void Slot_SetToSetupPose(Slot* self);
// Sets the attachment (also when it does not change): attachment time =
// skeleton time, no deformed vertices.
void Slot_SetAttachment(Slot* self, Attachment* attachment);
void Slot_SetAttachmentTime(Slot* self, float time);
float Slot_GetAttachmentTime(const Slot* self);

struct IkConstraint {
    IkConstraintData* data;    // shared
    int bonesCount;            // 1 or 2
    Bone** bones;              // chain order: top of the chain first (owned array)
    Bone* target;
    int bendDirection;         // 1 or -1
    float mix;                 // 0 to 1
};

// bendDirection and mix from the data; bones and target found by name.
IkConstraint* IkConstraint_Create(IkConstraintData* data, const Skeleton* skeleton);
void IkConstraint_Dispose(IkConstraint* self);
// One bone: IkConstraint_Apply1; two: IkConstraint_Apply2; else nothing.
void IkConstraint_Apply(IkConstraint* self);
// Turns bone toward the target, mixed by alpha.
void IkConstraint_Apply1(Bone* bone, float targetX, float targetY, float alpha);
// Bends parent and child so the child's end reaches toward the target.
void IkConstraint_Apply2(Bone* parent, Bone* child, float targetX, float targetY, int bendDirection, float alpha);

struct Skeleton {
    SkeletonData* data;
    int bonesCount;
    Bone** bones;              // data order: a parent before its children
    Bone* root;
    int slotsCount;
    Slot** slots;              // data order
    Slot** drawOrder;          // slotsCount slot references
    int ikConstraintsCount;
    IkConstraint** ikConstraints;
    Skin* skin;                // shared, or null
    float r, g, b, a;
    float time;
    int flipX, flipY;
    float x, y;
    // Update cache: list i holds the bones updated before constraint i (the
    // last list, those after the last constraint), in bone order.
    int boneCacheCount;        // ikConstraintsCount + 1
    int* boneCacheCounts;
    Bone*** boneCache;
};

Skeleton* Skeleton_Create(SkeletonData* data);
// Frees the skeleton's own records; never the data, skin or attachments.
void Skeleton_Dispose(Skeleton* self);
void Skeleton_UpdateCache(Skeleton* self);
void Skeleton_UpdateWorldTransform(Skeleton* self);
void Skeleton_SetToSetupPose(Skeleton* self);
void Skeleton_SetBonesToSetupPose(Skeleton* self);
void Skeleton_SetSlotsToSetupPose(Skeleton* self);

Bone* Skeleton_FindBone(const Skeleton* self, const char* boneName);
int Skeleton_FindBoneIndex(const Skeleton* self, const char* boneName);
Slot* Skeleton_FindSlot(const Skeleton* self, const char* slotName);
int Skeleton_FindSlotIndex(const Skeleton* self, const char* slotName);
IkConstraint* Skeleton_FindIkConstraint(const Skeleton* self, const char* name);

// Changes the skin: slots showing an attachment of the old skin take the new
// skin's attachment of the same slot and name; without an old skin, slots
// with a setup attachment take the new skin's.  Null clears the skin only.
void Skeleton_SetSkin(Skeleton* self, Skin* skin);
// 1 when the skin was set (null clears it); 0 when the data has no skin of
// that name, changing nothing.
int Skeleton_SetSkinByName(Skeleton* self, const char* skinName);
// The current skin's attachment, else the default skin's, else null.
Attachment* Skeleton_GetAttachmentForSlotIndex(const Skeleton* self, int slotIndex, const char* attachmentName);
Attachment* Skeleton_GetAttachmentForSlotName(const Skeleton* self, const char* slotName, const char* attachmentName);
// 1 when set (a null name clears the slot); 0 when the slot or the
// attachment is not found.
int Skeleton_SetAttachment(Skeleton* self, const char* slotName, const char* attachmentName);
void Skeleton_Update(Skeleton* self, float deltaTime);
