/*
 * Builds a posable skeleton from shared setup data, resets it to the setup pose, and computes its
 * world transforms with inverse-kinematics constraints applied between groups of bones. Creation
 * makes bones first, then slots, then constraints, and finally the update cache, because each
 * stage points at records of the ones before it. The cache decides which bones are computed before
 * and after each constraint, and the world-transform pass simply replays it. Slots reach the
 * skeleton through their bone, for its clock and for attachment lookups, which try the current
 * skin before the default one.
 */
#include "Files/Skeleton/Skeleton.h"

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Files/Skeleton/Runtime.h"

namespace {

// The skeleton a slot belongs to (through its bone), or null.
inline Skeleton* SkeletonOf(const Slot* slot) { return slot->bone ? slot->bone->skeleton : nullptr; }

// The index of the first record of items whose data has that name, or -1.
template <typename T>
int IndexByDataName(T* const* items, int count, const char* name)
{
    // A null name matches nothing, so the finders built on this return null or -1 for it.
    if (!name) return -1;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(items[i]->data->name, name) == 0) return i;
    return -1;
}

// Also works on a skeleton that has no cache yet, since its zero-filled count and pointers make
// every step a no-op. The fields are cleared so that a rebuild or a second call does not free the
// same lists again.
void FreeCache(Skeleton* self)
{
    for (int i = 0; i < self->boneCacheCount; ++i) Runtime_Free(self->boneCache[i]);
    Runtime_Free(self->boneCache);
    Runtime_Free(self->boneCacheCounts);
    self->boneCache = nullptr;
    self->boneCacheCounts = nullptr;
    self->boneCacheCount = 0;
}

// For every bone: the first constraint (in order) whose chain holds the
// bone or, failing that, its nearest ancestor that one holds; -1 when none
// does.  A chain is walked from its last bone up the parent links to its
// first bone.  Each bone is resolved once, however deep it lies.
std::vector<int> ConstraintsOver(const Skeleton* self)
{
    std::vector<int> result(size_t(self->bonesCount), -1);
    if (self->ikConstraintsCount == 0) return result;
    std::unordered_map<const Bone*, int> own;  // the first constraint whose chain holds the bone
    for (int i = 0; i < self->ikConstraintsCount; ++i) {
        const IkConstraint* constraint = self->ikConstraints[i];
        // A constraint without bones has no last bone to start from.
        if (constraint->bonesCount < 1) continue;
        const Bone* first = constraint->bones[0];
        for (const Bone* walk = constraint->bones[constraint->bonesCount - 1]; walk; walk = walk->parent) {
            // emplace keeps an existing entry, so a bone held by constraints 0 and 2 stays with 0.
            own.emplace(walk, i);
            // If the first bone is null or is not an ancestor of the last, this never matches and
            // the walk claims every bone up to the root.
            if (walk == first) break;
        }
    }
    std::unordered_map<const Bone*, int> over;
    std::vector<const Bone*> path;
    over.reserve(size_t(self->bonesCount));
    // Example: in the chain root, a, b, c with constraint 0 over a and b, root gets -1, a and b
    // get 0, and c gets 0 through its parent b.
    for (int b = 0; b < self->bonesCount; ++b) {
        path.clear();
        int found = -1;
        for (const Bone* current = self->bones[b]; current; current = current->parent) {
            auto known = over.find(current);
            if (known != over.end()) {
                found = known->second;
                break;
            }
            // Pushed before the chain test, so a bone that a constraint holds directly is
            // remembered too.
            path.push_back(current);
            auto held = own.find(current);
            if (held != own.end()) {
                found = held->second;
                break;
            }
        }
        // Every bone on the path shares the result, because none below the stopping point was held
        // by a constraint or resolved earlier.
        for (const Bone* on : path) over.emplace(on, found);
        result[size_t(b)] = found;
    }
    return result;
}

}  // namespace

// --- Slot -----------------------------------------------------------------------

Slot* Slot_Create(SlotData* data, Bone* bone)
{
    Slot* self = RUNTIME_NEW(Slot);
    self->data = data;
    self->bone = bone;
    // Must come after data and bone are set: the reset reads the colours from one and finds the
    // skeleton through the other.
    Slot_SetToSetupPose(self);
    return self;
}

void Slot_Dispose(Slot* self)
{
    if (!self) return;
    Runtime_Free(self->attachmentVertices);
    Runtime_Free(self);
}

void Slot_SetAttachment(Slot* self, Attachment* attachment)
{
    const Skeleton* skeleton = SkeletonOf(self);
    self->attachment = attachment;
    self->attachmentTime = skeleton ? skeleton->time : 0;
    // Only the count is reset. The vertex block and its capacity stay with the slot for reuse,
    // while deformed vertices of the previous attachment stop counting.
    self->attachmentVerticesCount = 0;
}

// Takes an age, not a moment: at skeleton time 5, an argument of 2 stores 3, and
// Slot_GetAttachmentTime then returns 2, or 3 once the skeleton reaches time 6.
void Slot_SetAttachmentTime(Slot* self, float time)
{
    const Skeleton* skeleton = SkeletonOf(self);
    self->attachmentTime = (skeleton ? skeleton->time : 0) - time;
}

// The time since the attachment was set. It grows as the skeleton's clock advances, with no update
// to the slot itself.
float Slot_GetAttachmentTime(const Slot* self)
{
    const Skeleton* skeleton = SkeletonOf(self);
    return (skeleton ? skeleton->time : 0) - self->attachmentTime;
}

void Slot_SetToSetupPose(Slot* self)
{
    const SlotData* data = self->data;
    self->r = data->r;
    self->g = data->g;
    self->b = data->b;
    self->a = data->a;
    Attachment* attachment = nullptr;
    const Skeleton* skeleton = SkeletonOf(self);
    if (data->attachmentName && skeleton) {
        // The slot's index is where its data stands among the setup slots.
        const SkeletonData* skeletonData = skeleton->data;
        // Matched by record address, not by name. The index is needed because skins look
        // attachments up by slot index; data that is not in the list leaves the slot without an
        // attachment.
        for (int i = 0; i < skeletonData->slotsCount; ++i) {
            if (skeletonData->slots[i] == data) {
                attachment = Skeleton_GetAttachmentForSlotIndex(skeleton, i, data->attachmentName);
                break;
            }
        }
    }
    Slot_SetAttachment(self, attachment);
}

// --- IkConstraint ---------------------------------------------------------------

namespace {
// A constraint over the bones that `find` gives for the setup's bones.
template <typename Find>
IkConstraint* NewConstraint(IkConstraintData* data, Find find)
{
    IkConstraint* self = RUNTIME_NEW(IkConstraint);
    self->data = data;
    self->bendDirection = data->bendDirection;
    self->mix = data->mix;
    self->bonesCount = data->bonesCount;
    self->bones = RUNTIME_CALLOC(Bone*, data->bonesCount);
    // Bones that are not found stay as null entries, so positions in the chain are kept and
    // IkConstraint_Apply can detect the gap.
    for (int i = 0; i < data->bonesCount; ++i) self->bones[i] = data->bones[i] ? find(data->bones[i]) : nullptr;
    self->target = data->target ? find(data->target) : nullptr;
    return self;
}
}  // namespace

// Searches the skeleton's bones by name one after another, so those must already exist.
// Skeleton_Create uses a map instead, with the same outcome: the first bone of a name wins.
IkConstraint* IkConstraint_Create(IkConstraintData* data, const Skeleton* skeleton)
{
    return NewConstraint(data, [skeleton](const BoneData* bone) { return Skeleton_FindBone(skeleton, bone->name); });
}

void IkConstraint_Dispose(IkConstraint* self)
{
    if (!self) return;
    Runtime_Free(self->bones);
    Runtime_Free(self);
}

// Reads the target's world position as last computed, so the result depends on where the target's
// own update falls in the cache order.
void IkConstraint_Apply(IkConstraint* self)
{
    // A bone the skeleton does not have leaves the constraint without effect.
    const Bone* target = self->target;
    if (!target) return;
    switch (self->bonesCount) {
    case 1:
        if (self->bones[0]) IkConstraint_Apply1(self->bones[0], target->worldX, target->worldY, self->mix);
        break;
    case 2:
        if (self->bones[0] && self->bones[1])
            IkConstraint_Apply2(self->bones[0], self->bones[1], target->worldX, target->worldY, self->bendDirection,
                                self->mix);
        break;
    default: break;
    }
}

// --- Skeleton -------------------------------------------------------------------

Skeleton* Skeleton_Create(SkeletonData* data)
{
    Skeleton* self = RUNTIME_NEW(Skeleton);
    // Needed before any slot is made, since a new slot looks up its setup attachment through the
    // skeleton's data.
    self->data = data;
    self->r = self->g = self->b = self->a = 1;

    self->bonesCount = data->bonesCount;
    self->bones = RUNTIME_CALLOC(Bone*, self->bonesCount);
    // The bone made of each setup bone (the first, should one be listed
    // twice), and the first bone of each name: parents, slots' bones and
    // constraints' bones are found in one step each.
    std::unordered_map<const BoneData*, Bone*> made;
    // The keys are views into the setup data's names, not copies, so the map must not outlive that
    // data. It is filled only when there are constraints to resolve.
    std::unordered_map<std::string_view, Bone*> named;
    made.reserve(size_t(self->bonesCount));
    if (data->ikConstraintsCount > 0) named.reserve(size_t(self->bonesCount));
    for (int i = 0; i < self->bonesCount; ++i) {
        BoneData* boneData = data->bones[i];
        Bone* parent = nullptr;
        if (boneData->parent) {
            // Only bones already made can be found, so a parent has to stand before its children
            // in the data; otherwise the child gets no parent.
            auto it = made.find(boneData->parent);
            if (it != made.end()) parent = it->second;
        }
        self->bones[i] = Bone_Create(boneData, self, parent);
        made.emplace(boneData, self->bones[i]);
        if (data->ikConstraintsCount > 0 && boneData->name) named.emplace(boneData->name, self->bones[i]);
    }
    self->root = self->bonesCount > 0 ? self->bones[0] : nullptr;

    self->slotsCount = data->slotsCount;
    self->slots = RUNTIME_CALLOC(Slot*, self->slotsCount);
    for (int i = 0; i < self->slotsCount; ++i) {
        SlotData* slotData = data->slots[i];
        auto it = made.find(slotData->boneData);
        // A slot whose bone data is not listed gets a null bone. It then has no skeleton to ask,
        // and so no setup attachment and a clock of 0.
        self->slots[i] = Slot_Create(slotData, it == made.end() ? nullptr : it->second);
    }
    // A separate array of references to the same slots: reordering it leaves the slot indices that
    // skins and lookups use unchanged.
    self->drawOrder = RUNTIME_CALLOC(Slot*, self->slotsCount);
    if (self->slotsCount > 0) std::memcpy(self->drawOrder, self->slots, sizeof(Slot*) * size_t(self->slotsCount));

    self->ikConstraintsCount = data->ikConstraintsCount;
    self->ikConstraints = RUNTIME_CALLOC(IkConstraint*, self->ikConstraintsCount);
    auto byName = [&named](const BoneData* bone) -> Bone* {
        if (!bone->name) return nullptr;
        auto it = named.find(bone->name);
        return it == named.end() ? nullptr : it->second;
    };
    for (int i = 0; i < self->ikConstraintsCount; ++i)
        self->ikConstraints[i] = NewConstraint(data->ikConstraints[i], byName);

    // Comes last because it reads the finished parent links and constraint chains.
    Skeleton_UpdateCache(self);
    return self;
}

void Skeleton_Dispose(Skeleton* self)
{
    if (!self) return;
    FreeCache(self);
    for (int i = 0; i < self->bonesCount; ++i) Bone_Dispose(self->bones[i]);
    Runtime_Free(self->bones);
    for (int i = 0; i < self->slotsCount; ++i) Slot_Dispose(self->slots[i]);
    Runtime_Free(self->slots);
    for (int i = 0; i < self->ikConstraintsCount; ++i) IkConstraint_Dispose(self->ikConstraints[i]);
    Runtime_Free(self->ikConstraints);
    // Only the array is freed here, as the slots it refers to were disposed through the slots
    // array.
    Runtime_Free(self->drawOrder);
    Runtime_Free(self);
}

// Has to run again after a change to the bones' parents or the constraints' chains, because the
// lists are fixed until then. With 2 constraints there are 3 lists, and a bone under constraint 1
// is put in lists 1 and 2.
void Skeleton_UpdateCache(Skeleton* self)
{
    FreeCache(self);
    int listCount = self->ikConstraintsCount + 1;
    self->boneCacheCount = listCount;
    self->boneCacheCounts = RUNTIME_CALLOC(int, listCount);
    self->boneCache = RUNTIME_CALLOC(Bone**, listCount);

    // A bone under constraint i is updated before it (list i) and after it
    // (list i + 1); any other bone once, first (list 0).
    const std::vector<int> constraintOf = ConstraintsOver(self);
    // The first pass only counts, so that each list can be allocated at its exact size.
    for (int i = 0; i < self->bonesCount; ++i) {
        const int constraint = constraintOf[size_t(i)];
        if (constraint < 0) {
            ++self->boneCacheCounts[0];
        } else {
            ++self->boneCacheCounts[constraint];
            ++self->boneCacheCounts[constraint + 1];
        }
    }
    for (int i = 0; i < listCount; ++i) self->boneCache[i] = RUNTIME_CALLOC(Bone*, self->boneCacheCounts[i]);
    // The next free position in each list, starting at 0 and ending at that list's count.
    int* filled = RUNTIME_CALLOC(int, listCount);
    // Going through the bones in index order keeps parents ahead of their children within a list,
    // which Bone_UpdateWorldTransform relies on.
    for (int i = 0; i < self->bonesCount; ++i) {
        const int constraint = constraintOf[size_t(i)];
        Bone* bone = self->bones[i];
        if (constraint < 0) {
            self->boneCache[0][filled[0]++] = bone;
        } else {
            self->boneCache[constraint][filled[constraint]++] = bone;
            self->boneCache[constraint + 1][filled[constraint + 1]++] = bone;
        }
    }
    Runtime_Free(filled);
}

void Skeleton_UpdateWorldTransform(Skeleton* self)
{
    // Constraints replace rotationIK, so it restarts from the local rotation on each call;
    // otherwise the previous result would feed into the next one.
    for (int i = 0; i < self->bonesCount; ++i) self->bones[i]->rotationIK = self->bones[i]->rotation;
    // With 2 constraints the order is list 0, constraint 0, list 1, constraint 1, list 2. The
    // later list carries a constraint's new rotations into its bones and those below them.
    for (int i = 0; i < self->boneCacheCount; ++i) {
        Bone** list = self->boneCache[i];
        for (int j = 0; j < self->boneCacheCounts[i]; ++j) Bone_UpdateWorldTransform(list[j]);
        // There is one more list than there are constraints, so the last list has none to apply.
        if (i == self->boneCacheCount - 1) break;
        IkConstraint_Apply(self->ikConstraints[i]);
    }
}

void Skeleton_SetToSetupPose(Skeleton* self)
{
    Skeleton_SetBonesToSetupPose(self);
    Skeleton_SetSlotsToSetupPose(self);
}

// Also restores each constraint's bend direction and mix. World values stay as they were until the
// next Skeleton_UpdateWorldTransform.
void Skeleton_SetBonesToSetupPose(Skeleton* self)
{
    for (int i = 0; i < self->bonesCount; ++i) Bone_SetToSetupPose(self->bones[i]);
    for (int i = 0; i < self->ikConstraintsCount; ++i) {
        IkConstraint* constraint = self->ikConstraints[i];
        constraint->bendDirection = constraint->data->bendDirection;
        constraint->mix = constraint->data->mix;
    }
}

// Restores the draw order as well as the slots. Attachments are looked up through the current
// skin, and their times restart at the skeleton's present time.
void Skeleton_SetSlotsToSetupPose(Skeleton* self)
{
    if (self->slotsCount > 0) std::memcpy(self->drawOrder, self->slots, sizeof(Slot*) * size_t(self->slotsCount));
    for (int i = 0; i < self->slotsCount; ++i) Slot_SetToSetupPose(self->slots[i]);
}

Bone* Skeleton_FindBone(const Skeleton* self, const char* boneName)
{
    int i = IndexByDataName(self->bones, self->bonesCount, boneName);
    return i < 0 ? nullptr : self->bones[i];
}

int Skeleton_FindBoneIndex(const Skeleton* self, const char* boneName)
{
    return IndexByDataName(self->bones, self->bonesCount, boneName);
}

Slot* Skeleton_FindSlot(const Skeleton* self, const char* slotName)
{
    int i = IndexByDataName(self->slots, self->slotsCount, slotName);
    return i < 0 ? nullptr : self->slots[i];
}

int Skeleton_FindSlotIndex(const Skeleton* self, const char* slotName)
{
    return IndexByDataName(self->slots, self->slotsCount, slotName);
}

IkConstraint* Skeleton_FindIkConstraint(const Skeleton* self, const char* name)
{
    int i = IndexByDataName(self->ikConstraints, self->ikConstraintsCount, name);
    return i < 0 ? nullptr : self->ikConstraints[i];
}

void Skeleton_SetSkin(Skeleton* self, Skin* skin)
{
    if (skin) {
        if (self->skin) {
            Skin_AttachAll(skin, self, self->skin);
        } else {
            for (int i = 0; i < self->slotsCount; ++i) {
                Slot* slot = self->slots[i];
                const char* name = slot->data->attachmentName;
                if (!name) continue;
                Attachment* attachment = Skin_GetAttachment(skin, i, name);
                // A slot for which the new skin has no such attachment keeps what it is showing.
                if (attachment) Slot_SetAttachment(slot, attachment);
            }
        }
    }
    // Stored last, because the branch above still needs the old skin. With a null skin, the slots
    // keep the attachments they show.
    self->skin = skin;
}

int Skeleton_SetSkinByName(Skeleton* self, const char* skinName)
{
    if (!skinName) {
        Skeleton_SetSkin(self, nullptr);
        return 1;
    }
    Skin* skin = SkeletonData_FindSkin(self->data, skinName);
    if (!skin) return 0;
    Skeleton_SetSkin(self, skin);
    return 1;
}

Attachment* Skeleton_GetAttachmentForSlotIndex(const Skeleton* self, int slotIndex, const char* attachmentName)
{
    // Accepts the -1 of a failed slot search, so callers can pass a search result on unchecked.
    if (slotIndex == -1) return nullptr;
    if (self->skin) {
        Attachment* attachment = Skin_GetAttachment(self->skin, slotIndex, attachmentName);
        if (attachment) return attachment;
    }
    if (self->data->defaultSkin) return Skin_GetAttachment(self->data->defaultSkin, slotIndex, attachmentName);
    return nullptr;
}

Attachment* Skeleton_GetAttachmentForSlotName(const Skeleton* self, const char* slotName, const char* attachmentName)
{
    // The index comes from the setup data. It fits this skeleton's slots too, as they were created
    // in the same order.
    int slotIndex = SkeletonData_FindSlotIndex(self->data, slotName);
    return Skeleton_GetAttachmentForSlotIndex(self, slotIndex, attachmentName);
}

int Skeleton_SetAttachment(Skeleton* self, const char* slotName, const char* attachmentName)
{
    int i = Skeleton_FindSlotIndex(self, slotName);
    if (i < 0) return 0;
    Slot* slot = self->slots[i];
    if (!attachmentName) {
        Slot_SetAttachment(slot, nullptr);
        return 1;
    }
    Attachment* attachment = Skeleton_GetAttachmentForSlotIndex(self, i, attachmentName);
    // A name that neither skin has leaves the slot's present attachment in place, unlike a null
    // name, which clears it.
    if (!attachment) return 0;
    Slot_SetAttachment(slot, attachment);
    return 1;
}

// Advances only the clock that attachment times are measured against; no bone or slot is changed.
void Skeleton_Update(Skeleton* self, float deltaTime) { self->time += deltaTime; }
