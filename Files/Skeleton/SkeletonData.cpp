/*
 * Builds and frees the setup records of a skeleton (bones, slots, constraints, events) and the
 * whole SkeletonData, and looks records up by name. Each create copies its name text and sets the
 * defaults the rest of the code expects, such as scale 1, full colour and bend direction 1. Parent
 * and bone references are stored, not owned, so each dispose frees only its own texts and arrays.
 * SkeletonData_Dispose frees every list through one template, and all lookups share one linear
 * name search.
 */
#include "Files/Skeleton/SkeletonData.h"

#include <cstring>

#include "Files/Skeleton/Animation.h"
#include "Files/Skeleton/Runtime.h"

BoneData* BoneData_Create(const char* name, BoneData* parent)
{
    BoneData* self = RUNTIME_NEW(BoneData);
    self->name = RUNTIME_COPY_TEXT(name);
    // The parent is only referenced; it belongs to the SkeletonData's bone list.
    self->parent = parent;
    self->scaleX = 1;
    self->scaleY = 1;
    self->inheritScale = 1;
    self->inheritRotation = 1;
    return self;
}

void BoneData_Dispose(BoneData* self)
{
    if (!self) return;
    Runtime_Free(self->name);
    Runtime_Free(self);
}

SlotData* SlotData_Create(const char* name, BoneData* boneData)
{
    SlotData* self = RUNTIME_NEW(SlotData);
    self->name = RUNTIME_COPY_TEXT(name);
    self->boneData = boneData;
    self->r = self->g = self->b = self->a = 1;
    return self;
}

void SlotData_Dispose(SlotData* self)
{
    if (!self) return;
    Runtime_Free(self->name);
    // The setup attachment name is an owned copy, set through SlotData_SetAttachmentName, so it is
    // freed with the slot.
    Runtime_Free(self->attachmentName);
    Runtime_Free(self);
}

void SlotData_SetAttachmentName(SlotData* self, const char* attachmentName)
{
    RUNTIME_REPLACE_TEXT(self->attachmentName, attachmentName);
}

IkConstraintData* IkConstraintData_Create(const char* name)
{
    IkConstraintData* self = RUNTIME_NEW(IkConstraintData);
    self->name = RUNTIME_COPY_TEXT(name);
    self->bendDirection = 1;
    self->mix = 1;
    return self;
}

void IkConstraintData_Dispose(IkConstraintData* self)
{
    if (!self) return;
    Runtime_Free(self->name);
    // Only the array is freed; the bones it lists are freed with the SkeletonData's bone list.
    // Nothing here reads them, so bones may be freed before constraints.
    Runtime_Free(self->bones);
    Runtime_Free(self);
}

EventData* EventData_Create(const char* name)
{
    EventData* self = RUNTIME_NEW(EventData);
    self->name = RUNTIME_COPY_TEXT(name);
    return self;
}

void EventData_Dispose(EventData* self)
{
    if (!self) return;
    Runtime_Free(self->name);
    Runtime_Free(self->stringValue);
    Runtime_Free(self);
}

SkeletonData* SkeletonData_Create() { return RUNTIME_NEW(SkeletonData); }

namespace {

// Disposes count records of an array with dispose, then the array.
template <typename T>
void DisposeAll(T** items, int count, void (*dispose)(T*))
{
    // Every record is passed to dispose, then the array is freed.
    for (int i = 0; i < count; ++i) dispose(items[i]);
    Runtime_Free(items);
}

// The index of the first record whose name is name, or -1.
template <typename T>
int IndexByName(T* const* items, int count, const char* name)
{
    // A null name matches nothing and returns before strcmp; every record's own name must be
    // non-null.
    if (!name) return -1;
    // Linear scan with exact comparison, so with names root, arm, arm a search for arm gives 1.
    for (int i = 0; i < count; ++i)
        if (std::strcmp(items[i]->name, name) == 0) return i;
    return -1;
}

template <typename T>
T* FindByName(T* const* items, int count, const char* name)
{
    int i = IndexByName(items, count, name);
    // Maps the -1 of a failed search to null.
    return i < 0 ? nullptr : items[i];
}

}  // namespace

void SkeletonData_Dispose(SkeletonData* self)
{
    if (!self) return;
    DisposeAll(self->bones, self->bonesCount, BoneData_Dispose);
    DisposeAll(self->slots, self->slotsCount, SlotData_Dispose);
    // defaultSkin gets no call of its own; it is freed once through skins.
    DisposeAll(self->skins, self->skinsCount, Skin_Dispose);
    DisposeAll(self->events, self->eventsCount, EventData_Dispose);
    DisposeAll(self->animations, self->animationsCount, Animation_Dispose);
    DisposeAll(self->ikConstraints, self->ikConstraintsCount, IkConstraintData_Dispose);
    Runtime_Free(self->hash);
    Runtime_Free(self->version);
    Runtime_Free(self);
}

BoneData* SkeletonData_FindBone(const SkeletonData* self, const char* boneName)
{
    // Each lookup is a linear scan of its list, so its cost grows with the list's length.
    return FindByName(self->bones, self->bonesCount, boneName);
}

int SkeletonData_FindBoneIndex(const SkeletonData* self, const char* boneName)
{
    return IndexByName(self->bones, self->bonesCount, boneName);
}

SlotData* SkeletonData_FindSlot(const SkeletonData* self, const char* slotName)
{
    return FindByName(self->slots, self->slotsCount, slotName);
}

int SkeletonData_FindSlotIndex(const SkeletonData* self, const char* slotName)
{
    return IndexByName(self->slots, self->slotsCount, slotName);
}

Skin* SkeletonData_FindSkin(const SkeletonData* self, const char* skinName)
{
    return FindByName(self->skins, self->skinsCount, skinName);
}

EventData* SkeletonData_FindEvent(const SkeletonData* self, const char* eventName)
{
    return FindByName(self->events, self->eventsCount, eventName);
}

Animation* SkeletonData_FindAnimation(const SkeletonData* self, const char* animationName)
{
    return FindByName(self->animations, self->animationsCount, animationName);
}

IkConstraintData* SkeletonData_FindIkConstraint(const SkeletonData* self, const char* constraintName)
{
    return FindByName(self->ikConstraints, self->ikConstraintsCount, constraintName);
}
