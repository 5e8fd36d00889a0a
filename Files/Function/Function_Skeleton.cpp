/*
 * Exposes skeletal-animation operations to scripts as built-ins, which InitSkeletonFunctions
 * registers by name. One group acts on the calling instance's skeleton state, found through
 * StateOf. In that group the helpers OnState, NameOf and BoneMap share the argument check, the
 * state lookup and the result codes, so most built-ins only supply the operation as a lambda or
 * member pointer. A second group takes a sprite index, checks it through SkeletonSpriteOf, and
 * then draws it or fills a ds_list through ListInto. Failure shows in the result value (-1, 0 or
 * an empty name); only the instance-drawing and list built-ins also print or report an error.
 */
#include "Files/Function/Function_Skeleton.h"

#include <functional>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Console.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Skeleton/SkeletonInstance.h"
#include "Files/Skeleton/SkeletonSprite.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Slots.h"

namespace {

// The calling instance's skeleton state (made on demand for a skeleton
// sprite), or null.
CSkeletonInstance* StateOf(CInstance* self) { return self ? self->GetSkeletonAnimation() : nullptr; }

// --- Helpers ------------------------------------------------------------------------------------------

#define BUILTIN(name) \
    void name(RValue* result, [[maybe_unused]] CInstance* self, CInstance*, int argc, RValue* args)

// A routine never reads arguments that were not passed.
bool HasArgs(int argc, int need) { return Ds_HasArgs(argc, need, g_CurrentBuiltinName); }

// Positional argument readers; the built-ins below read index i only after HasArgs or an argc test
// has shown that it was passed.
const char* Text(RValue* args, int i) { return Argument_GetString(args, i); }
int32_t Int(RValue* args, int i) { return Argument_GetInt32(args, i); }
float Float(RValue* args, int i) { return Argument_GetFloat(args, i); }

// The skeleton of a sprite of the skeleton kind that holds one, or null.
CSkeletonSprite* SkeletonSpriteOf(int32_t index)
{
    CSprite* s = Sprite_Get(index);
    // A sprite qualifies only when it exists, is of the skeleton kind, holds a skeleton object and
    // that skeleton reports IsValid; if any test fails the result is null, so callers need a
    // single null test.
    if (!s || s->m_kind != SPRITE_KIND_SKELETON || !s->m_pSkeleton || !s->m_pSkeleton->IsValid()) return nullptr;
    return s->m_pSkeleton;
}

// The built-ins on self's state: -1, then 1 once the operation was made.
template <class Op>
void OnState(RValue* result, CInstance* self, int argc, int need, Op op)
{
    // -1 is written first so that each early return (too few arguments, no state) reports failure;
    // 1 replaces it only after op has run.
    RValue_SetReal(result, -1.0);
    if (!HasArgs(argc, need)) return;
    CSkeletonInstance* state = StateOf(self);
    if (!state) return;
    op(state);
    RValue_SetReal(result, 1.0);
}

// The getters of a name: "" when self has no state.
template <class Get>
void NameOf(RValue* result, CInstance* self, Get get)
{
    const CSkeletonInstance* state = StateOf(self);
    // A getter that returns null also yields "", so the result is a string in both cases.
    const char* name = state ? get(state) : nullptr;
    RValue_SetString(result, name ? name : "");
}

// --- Built-ins on self's skeleton ------------------------------------------------------------------------

BUILTIN(F_SkeletonAnimationSet)
{
    // This built-in reports failure as 0, not as -1 like the OnState ones.
    RValue_SetReal(result, 0.0);
    if (!HasArgs(argc, 1)) return;
    CSkeletonInstance* state = StateOf(self);
    if (!state) return;
    state->SetAnimation(Text(args, 0));
    // self is non-null here, because StateOf gives null for a null self and that case returned
    // above; the image index goes back to 0 along with the new animation.
    self->i_imageindex = 0.0f;
    RValue_SetReal(result, 1.0);
}

BUILTIN(F_SkeletonAnimationSetExt)
{
    // Argument 0 is the animation name and argument 1 is the track it is set on.
    OnState(result, self, argc, 2, [&](CSkeletonInstance* s) { s->SetAnimationExt(Text(args, 0), Int(args, 1)); });
}

// Track 0, or the given track when exactly one argument was passed.
BUILTIN(F_SkeletonAnimationGet)
{
    // skeleton_animation_get is registered with 0 arguments and skeleton_animation_get_ext with 1,
    // so argc tells them apart: get_ext(2) reads track 2, get() reads track 0.
    const int track = argc == 1 ? Int(args, 0) : 0;
    NameOf(result, self, [&](const CSkeletonInstance* s) { return s->GetAnimation(track); });
}

BUILTIN(F_SkeletonAnimationGetDuration)
{
    // Without a state, or with too few arguments, the duration is 0.
    RValue_SetReal(result, 0.0);
    if (!HasArgs(argc, 1)) return;
    if (const CSkeletonInstance* state = StateOf(self))
        RValue_SetReal(result, state->GetAnimationDuration(Text(args, 0)));
}

BUILTIN(F_SkeletonAnimationClear)
{
    RValue_SetReal(result, 0.0);
    if (!HasArgs(argc, 1)) return;
    // Argument 0 is the track number; the result stays 0 whether or not a track was cleared.
    if (CSkeletonInstance* state = StateOf(self)) state->ClearTrack(Int(args, 0));
}

BUILTIN(F_SkeletonAnimationMix)
{
    RValue_SetReal(result, -1.0);
    // The count is checked here as well as in OnState because the three arguments are read before
    // OnState runs; without this check a short call would read past argc.
    if (!HasArgs(argc, 3)) return;
    const char* from = Text(args, 0);
    const char* to = Text(args, 1);
    const float duration = Float(args, 2);
    OnState(result, self, argc, 3, [&](CSkeletonInstance* s) { s->SetMix(from, to, duration); });
}

BUILTIN(F_SkeletonSkinSet)
{
    OnState(result, self, argc, 1, [&](CSkeletonInstance* s) { s->SetSkin(Text(args, 0)); });
}

BUILTIN(F_SkeletonSkinGet)
{
    (void)argc, (void)args;
    // Takes no arguments; the casts only silence unused-parameter warnings.
    NameOf(result, self, [](const CSkeletonInstance* s) { return s->GetSkin(); });
}

// A real second argument is a sprite index whose name is the attachment's
// (a sprite that does not exist clears the slot); anything else is the
// attachment's name.
BUILTIN(F_SkeletonAttachmentSet)
{
    OnState(result, self, argc, 2, [&](CSkeletonInstance* s) {
        const char* attachment;
        // Example: ("hand", 5) with sprite 5 present sets the slot to that sprite's name, while
        // ("hand", "sword") sets it to "sword".
        if ((args[1].kind & KIND_MASK) == VALUE_REAL) {
            const int32_t sprite = Int(args, 1);
            attachment = Sprite_Exists(sprite) ? Sprite_GetName(sprite) : nullptr;
        } else {
            attachment = Text(args, 1);
        }
        // Argument 0 is the slot name in both cases.
        s->SetAttachment(Text(args, 0), attachment);
    });
}

BUILTIN(F_SkeletonAttachmentGet)
{
    if (!HasArgs(argc, 1)) return;
    // Argument 0 names the slot whose attachment name is returned.
    NameOf(result, self, [&](const CSkeletonInstance* s) { return s->GetAttachment(Text(args, 0)); });
}

BUILTIN(F_SkeletonAttachmentCreate)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs(argc, 8)) return;
    CSkeletonInstance* state = StateOf(self);
    if (!state) return;
    const char* name = Text(args, 0);
    const int32_t sprite = Int(args, 1);
    const int32_t subimage = Int(args, 2);
    // A missing sprite or a negative subimage fails with -1 before CreateAttachment is called; the
    // five floats that follow are passed through in argument order.
    if (!Sprite_Exists(sprite) || subimage < 0) return;
    state->CreateAttachment(name, Sprite_Get(sprite), subimage, Float(args, 3), Float(args, 4), Float(args, 5),
                           Float(args, 6), Float(args, 7));
    RValue_SetReal(result, 1.0);
}

BUILTIN(F_SkeletonCollisionDrawSet)
{
    // Only stores the flag on the state; the result is 1 whenever a state exists.
    OnState(result, self, argc, 1, [&](CSkeletonInstance* s) { s->m_drawCollision = Argument_GetBool(args, 0); });
}

// The bone maps: 1 or 0 as the operation reports (-1 without a state).
template <class Op>
void BoneMap(RValue* result, CInstance* self, int argc, RValue* args, Op op)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs(argc, 2)) return;
    CSkeletonInstance* state = StateOf(self);
    if (!state) return;
    // std::invoke calls the member pointer with state as the object, followed by the name and the
    // int; the returned truth becomes 1.0 or 0.0. Example: a getter returning false gives 0, while
    // a missing state leaves -1.
    RValue_SetReal(result, std::invoke(op, state, Text(args, 0), Int(args, 1)) ? 1.0 : 0.0);
}

// The four bone built-ins differ only in the CSkeletonInstance member handed to BoneMap.
BUILTIN(F_SkeletonBoneDataGet) { BoneMap(result, self, argc, args, &CSkeletonInstance::GetBoneData); }
BUILTIN(F_SkeletonBoneDataSet) { BoneMap(result, self, argc, args, &CSkeletonInstance::SetBoneData); }
BUILTIN(F_SkeletonBoneStateGet) { BoneMap(result, self, argc, args, &CSkeletonInstance::GetBoneState); }
BUILTIN(F_SkeletonBoneStateSet) { BoneMap(result, self, argc, args, &CSkeletonInstance::SetBoneState); }

// --- Built-ins on skeleton sprites ---------------------------------------------------------------------

BUILTIN(F_DrawSkeleton)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs(argc, 11)) return;
    // Argument 0 is a sprite index, arguments 1 and 2 are the animation and skin names, and
    // argument 3 is an integer frame; argument 9 becomes an unsigned 32-bit colour, and self is
    // passed along.
    CSkeletonSprite* skeleton = SkeletonSpriteOf(Int(args, 0));
    if (!skeleton) return;
    skeleton->DrawSkeleton(Text(args, 1), Text(args, 2), Int(args, 3), Float(args, 4), Float(args, 5), Float(args, 6),
                           Float(args, 7), Float(args, 8), uint32_t(Int(args, 9)), Float(args, 10), self);
}

BUILTIN(F_DrawSkeletonTime)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs(argc, 11)) return;
    CSkeletonSprite* skeleton = SkeletonSpriteOf(Int(args, 0));
    if (!skeleton) return;
    // Same argument layout as draw_skeleton, except that argument 3 is read as a float time and no
    // instance is passed.
    skeleton->DrawSkeletonTime(Text(args, 1), Text(args, 2), Float(args, 3), Float(args, 4), Float(args, 5),
                               Float(args, 6), Float(args, 7), Float(args, 8), uint32_t(Int(args, 9)), Float(args, 10));
}

BUILTIN(F_DrawSkeletonInstance)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs(argc, 11)) return;
    const int32_t id = Int(args, 0);
    // Negative ids are not looked up and take the not-found branch.
    CInstance* instance = id >= 0 ? InstanceIdMap.Find(id) : nullptr;
    if (!instance) {
        gMainConsole->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    const CSkeletonInstance* state = StateOf(instance);
    if (!state) {
        gMainConsole->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    // Argument 0 here is an instance id, so the skeleton comes from that instance's own sprite
    // index and is drawn with that instance's state.
    CSkeletonSprite* skeleton = SkeletonSpriteOf(instance->i_spriteindex);
    if (!skeleton) return;
    skeleton->DrawSkeletonInstance(state, Text(args, 1), Text(args, 2), Float(args, 3), Float(args, 4),
                                   Float(args, 5), Float(args, 6), Float(args, 7), Float(args, 8),
                                   uint32_t(Int(args, 9)), Float(args, 10));
}

BUILTIN(F_DrawSkeletonCollision)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs(argc, 9)) return;
    CSkeletonSprite* skeleton = SkeletonSpriteOf(Int(args, 0));
    if (!skeleton) return;
    const char* animation = Text(args, 1);
    const int frame = Int(args, 2);
    const float x = Float(args, 3), y = Float(args, 4), xscale = Float(args, 5), yscale = Float(args, 6);
    const float angle = Float(args, 7);
    (void)Int(args, 8);  // the colour is read and not used
    skeleton->DrawSkeletonCollision(animation, frame, x, y, xscale, yscale, angle);
}

// The list built-ins: the sprite first, then the list.
template <class Fill>
void ListInto(RValue* result, int argc, RValue* args, const char* notSkeleton, Fill fill)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs(argc, 2)) return;
    // Each failed check reports an error and leaves -1; the sprite message is the built-in's own,
    // while the list message is shared by all three.
    CSkeletonSprite* skeleton = SkeletonSpriteOf(Int(args, 0));
    if (!skeleton) {
        Error_Report(notSkeleton, false);
        return;
    }
    CDS_List* list = DsList_Get(Int(args, 1));
    if (!list) {
        Error_Report("Data structure with index does not exist.", false);
        return;
    }
    // fill is a CSkeletonSprite member pointer, called on the skeleton with the list to fill.
    std::invoke(fill, skeleton, list);
}

BUILTIN(F_SkeletonAnimationList)
{
    ListInto(result, argc, args, "skeleton_animation_list: Sprite is not a Skeleton", &CSkeletonSprite::ListAnimations);
}

BUILTIN(F_SkeletonSkinList)
{
    ListInto(result, argc, args, "skeleton_skin_list: Sprite is not a Skeleton", &CSkeletonSprite::ListSkins);
}

BUILTIN(F_SkeletonSlotData)
{
    ListInto(result, argc, args, "skeleton_slot_map: Sprite is not a Skeleton", &CSkeletonSprite::ListSlots);
}

}  // namespace

void InitSkeletonFunctions()
{
    Code_Function_Add("skeleton_animation_set", F_SkeletonAnimationSet, 1);
    Code_Function_Add("skeleton_animation_set_ext", F_SkeletonAnimationSetExt, 2);
    Code_Function_Add("skeleton_animation_get", F_SkeletonAnimationGet, 0);
    Code_Function_Add("skeleton_animation_get_ext", F_SkeletonAnimationGet, 1);
    Code_Function_Add("skeleton_animation_get_duration", F_SkeletonAnimationGetDuration, 1);
    Code_Function_Add("skeleton_animation_clear", F_SkeletonAnimationClear, 1);
    Code_Function_Add("skeleton_animation_mix", F_SkeletonAnimationMix, 3);
    Code_Function_Add("skeleton_skin_set", F_SkeletonSkinSet, 2);
    Code_Function_Add("skeleton_skin_get", F_SkeletonSkinGet, 2);
    Code_Function_Add("skeleton_attachment_set", F_SkeletonAttachmentSet, 2);
    Code_Function_Add("skeleton_attachment_get", F_SkeletonAttachmentGet, 2);
    Code_Function_Add("skeleton_attachment_create", F_SkeletonAttachmentCreate, 1);
    Code_Function_Add("skeleton_collision_draw_set", F_SkeletonCollisionDrawSet, 1);
    Code_Function_Add("skeleton_bone_data_get", F_SkeletonBoneDataGet, 2);
    Code_Function_Add("skeleton_bone_data_set", F_SkeletonBoneDataSet, 2);
    Code_Function_Add("skeleton_bone_state_get", F_SkeletonBoneStateGet, 2);
    Code_Function_Add("skeleton_bone_state_set", F_SkeletonBoneStateSet, 2);
    Code_Function_Add("draw_skeleton", F_DrawSkeleton, 11);
    Code_Function_Add("draw_skeleton_time", F_DrawSkeletonTime, 11);
    Code_Function_Add("draw_skeleton_instance", F_DrawSkeletonInstance, 4);
    Code_Function_Add("draw_skeleton_collision", F_DrawSkeletonCollision, 9);
    Code_Function_Add("skeleton_animation_list", F_SkeletonAnimationList, 2);
    Code_Function_Add("skeleton_skin_list", F_SkeletonSkinList, 2);
    Code_Function_Add("skeleton_slot_data", F_SkeletonSlotData, 2);
}
