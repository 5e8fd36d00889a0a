#pragma once
// The setup data of one skeleton: bones, slots, inverse-kinematics
// constraints, events, skins and animations, as the skeleton JSON describes
// them.  Built once when a skeleton sprite is loaded, then only read; shared
// by every skeleton posed from it.  Texts are owned copies; arrays are a
// count and a block of that many entries.  SkeletonData owns everything it
// lists (defaultSkin is a second reference to one of the skins).

#include "Files/Skeleton/Skin.h"

struct Animation;

struct BoneData {
    char* name;
    BoneData* parent;          // null for a root
    float length;
    float x, y;                // position in the parent's frame
    float rotation;            // degrees
    float scaleX, scaleY;      // 1 when created
    int flipX, flipY;
    int inheritScale, inheritRotation;  // 1 when created
};

BoneData* BoneData_Create(const char* name, BoneData* parent);
void BoneData_Dispose(BoneData* self);

struct SlotData {
    char* name;
    BoneData* boneData;
    char* attachmentName;      // shown in the setup pose, or null
    float r, g, b, a;          // 1 when created
    int additiveBlending;
};

SlotData* SlotData_Create(const char* name, BoneData* boneData);
void SlotData_Dispose(SlotData* self);
// Stores a copy of name (null clears it).
void SlotData_SetAttachmentName(SlotData* self, const char* attachmentName);

struct IkConstraintData {
    char* name;
    int bonesCount;
    BoneData** bones;          // the array is owned, the bones are not
    BoneData* target;
    int bendDirection;         // 1 or -1; 1 when created
    float mix;                 // 1 when created
};

IkConstraintData* IkConstraintData_Create(const char* name);
void IkConstraintData_Dispose(IkConstraintData* self);

struct EventData {
    char* name;
    int intValue;
    float floatValue;
    char* stringValue;         // owned, or null
};

EventData* EventData_Create(const char* name);
void EventData_Dispose(EventData* self);

struct SkeletonData {
    char* version;             // the editor's version string
    char* hash;
    float width, height;
    int bonesCount;
    BoneData** bones;          // a parent precedes its children
    int slotsCount;
    SlotData** slots;          // setup draw order
    int skinsCount;
    Skin** skins;
    Skin* defaultSkin;         // one of skins, or null
    int eventsCount;
    EventData** events;
    int animationsCount;
    Animation** animations;
    int ikConstraintsCount;
    IkConstraintData** ikConstraints;
};

SkeletonData* SkeletonData_Create();
// Disposes bones, slots, skins, events, animations and constraints (each
// with its array), then hash and version, then the record.
void SkeletonData_Dispose(SkeletonData* self);

// Lookups by exact, case-sensitive name; the first match in array order.
BoneData* SkeletonData_FindBone(const SkeletonData* self, const char* boneName);
int SkeletonData_FindBoneIndex(const SkeletonData* self, const char* boneName);
SlotData* SkeletonData_FindSlot(const SkeletonData* self, const char* slotName);
int SkeletonData_FindSlotIndex(const SkeletonData* self, const char* slotName);
Skin* SkeletonData_FindSkin(const SkeletonData* self, const char* skinName);
EventData* SkeletonData_FindEvent(const SkeletonData* self, const char* eventName);
Animation* SkeletonData_FindAnimation(const SkeletonData* self, const char* animationName);
IkConstraintData* SkeletonData_FindIkConstraint(const SkeletonData* self, const char* constraintName);
