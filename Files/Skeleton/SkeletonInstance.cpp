/*
 * Keeps one skeleton pose over shared setup data, drives its animation by frame numbers, and
 * answers bounding-box and collision queries against the bounding polygons of the last pose. Init
 * builds the skeleton, mix table, animation state and bounds, and Free disposes them. Pose is the
 * hub: every box and collision query calls it first, so the polygons match the requested frame and
 * transform. Attachments made from sprite frames sit in two parallel arrays, each with its own
 * one-page atlas, until Free. The bone-map functions move bone fields to and from ds_maps through
 * key tables shared by getting and setting.
 */
#include "Files/Skeleton/SkeletonInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Code/Console.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Object/Object_Event.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Skeleton/AnimationState.h"
#include "Files/Skeleton/AttachmentLoader.h"
#include "Files/Skeleton/Host.h"
#include "Files/Skeleton/Skeleton.h"
#include "Files/Skeleton/SkeletonBounds.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/Support_Various.h"
#include "Platform/MemoryManager.h"

namespace {

// Degrees to radians; the collision scans use it to build the sine and cosine of the inverse
// rotation.
constexpr float kDegToRad = 0.017453292f;
// Event type and subtype that Pose passes to PerformEventForInstance.
constexpr int kEventOther = 7;
constexpr int kOtherAnimationUpdate = 58;

// Lets every name getter return "" rather than null.
inline const char* NameOr(const char* name) { return name ? name : ""; }

// The scan range of a collision: the integer columns (or rows) from the
// larger of the two starts to the smaller of the two ends.
struct Span {
    int first, last;
};
// The callers loop from first to last inclusive, so a span whose first lies past its last scans
// nothing.
Span Overlap(float start1, float end1, float start2, float end2)
{
    return Span{Real_TruncInt32(std::max(start1, start2)), Real_TruncInt32(std::min(end1, end2))};
}

// The value of a map key as a real, or false when the map does not hold it.
bool MapReal(const CDS_Map* map, const char* key, float* out)
{
    // On a missing key *out is left alone, which is how SetFields keeps the current value of a
    // field the map does not name.
    const CDS_MapNode* node = map->FindText(key);
    if (!node) return false;
    *out = float(RValue_ToReal(&node->m_value));
    return true;
}

}  // namespace

// With null data every member keeps its default until CopyFrom fills the state.
CSkeletonInstance::CSkeletonInstance(SkeletonData* data)
{
    if (data) Init(data);
}

CSkeletonInstance::~CSkeletonInstance() { Free(); }

// The state is disposed before the state data it was built from. Every pointer and count is then
// reset, so Free can run again (CopyFrom, then the destructor) and Init can follow it.
// m_skeletonData is only forgotten, never disposed, because it is shared setup data. Each extra
// atlas is disposed without its textures, since their ids come from sprite texture pages.
void CSkeletonInstance::Free()
{
    AnimationState_Dispose(m_state);
    AnimationStateData_Dispose(m_stateData);
    SkeletonBounds_Dispose(m_bounds);
    Skeleton_Dispose(m_skeleton);
    for (int i = 0; i < m_extraCount; ++i) {
        Atlas_DisposeKeepingTextures(m_extraAtlases[i]);
        Attachment_Dispose(m_extraAttachments[i]);
    }
    MEM_FREE(m_extraAttachments);
    MEM_FREE(m_extraAtlases);
    m_state = nullptr;
    m_stateData = nullptr;
    m_bounds = nullptr;
    m_skeleton = nullptr;
    m_extraAttachments = nullptr;
    m_extraAtlases = nullptr;
    m_extraCount = 0;
    m_currentAnimation = nullptr;
    m_skeletonData = nullptr;
    m_lastFrame = 0;
}

void CSkeletonInstance::AnimationListener(AnimationState*, int, int, Event*, int) {}

// Resetting m_lastFrame makes the next Pose measure its step from frame 0, matching the restarted
// track, and m_currentAnimation is what GetFrameCount and FrameAtTime measure.
void CSkeletonInstance::StartOnTrack0(Animation* animation)
{
    AnimationState_SetAnimation(m_state, 0, animation, 1);
    m_lastFrame = 0;
    m_currentAnimation = animation;
}

// The root's setup scale is captured before any Pose overwrites the root's scale, because Pose
// multiplies it into the instance scale each time. rendererObject ties the animation state back to
// this object. The skin is set before the slots go to setup pose so the slots take that skin's
// attachments.
void CSkeletonInstance::Init(SkeletonData* data)
{
    m_skeletonData = data;
    m_skeleton = Skeleton_Create(data);
    m_baseScaleX = m_skeleton->root ? m_skeleton->root->scaleX : 1;
    m_baseScaleY = m_skeleton->root ? m_skeleton->root->scaleY : 1;
    m_stateData = AnimationStateData_Create(data);
    m_state = AnimationState_Create(m_stateData);
    m_state->rendererObject = this;
    m_state->listener = AnimationListener;
    if (data->animationsCount > 0) {
        if (Animation* first = SkeletonData_FindAnimation(data, data->animations[0]->name)) StartOnTrack0(first);
    }
    if (data->defaultSkin) Skeleton_SetSkinByName(m_skeleton, data->defaultSkin->name);
    Skeleton_SetSlotsToSetupPose(m_skeleton);
    m_bounds = SkeletonBounds_Create();
}

// --- Frames ---------------------------------------------------------------------

int CSkeletonInstance::FrameRate()
{
    // Read on every call, so a change of room speed or timer rate changes the frame count and the
    // size of the step Pose takes per frame.
    if (g_LayerMode) return Real_TruncInt32(GameTimer_GetFPS(&g_FrameTimer));
    return Run_Room ? Run_Room->m_speed : 30;
}

int CSkeletonInstance::GetFrameCount() const
{
    if (!m_currentAnimation) return 0;
    // Adds 0.5 before Real_TruncInt32, so 30 fps over 1.25 s gives 37.5 + 0.5 = 38 frames.
    return Real_TruncInt32(float(FrameRate()) * m_currentAnimation->duration + 0.5f);
}

int CSkeletonInstance::FrameAtTime(float time) const
{
    // An animation without length (or none at all) has only frame 0.
    if (!m_currentAnimation || !(m_currentAnimation->duration != 0)) return 0;
    // For a 2 s animation at 30 fps (60 frames), time 0.5 gives 0.5 / 2 * 60 + 0.5 = 15.5, so
    // frame 15; times past the duration give frames past the count, which Pose wraps.
    return Real_TruncInt32(time / m_currentAnimation->duration * float(GetFrameCount()) + 0.5f);
}

void CSkeletonInstance::Pose(int frame, float x, float y, float xscale, float yscale, float angle, CInstance* instance)
{
    if (!m_skeleton) return;
    Skeleton* skeleton = m_skeleton;
    Bone* root = skeleton->root;
    // Scales are stored as magnitudes; their signs become the flip flags further down.
    float sx = std::fabs(m_baseScaleX * xscale), sy = std::fabs(m_baseScaleY * yscale);
    // Compared against the values the last changed pose wrote, so repeating the same arguments
    // skips the animation step. The event, world transform and bounds still run, because scripts
    // may have moved bones.
    bool changed = frame != m_lastFrame || x != skeleton->x || y != skeleton->y;
    if (root) changed = changed || sx != root->scaleX || sy != root->scaleY || angle != root->rotation;
    if (changed) {
        int count = GetFrameCount();
        if (count > 0) {
            // Frames within the animation: forwards past the end wraps to the
            // start as one step; backwards plays backwards.
            int now = frame % count, last = m_lastFrame % count;
            // With 45 frames, going from frame 44 to frame 0 gives -44; since 44 >= 44 the
            // distance becomes 1, one step forwards across the loop. Going from 10 to 5 gives -5,
            // a step of 5 frames backwards.
            int distance = now - last;
            if (last - now >= count - 1) distance += count;
            // count > 0 means m_currentAnimation is set. The frame distance becomes seconds,
            // distance / count of the duration, and the delta is negative for backwards steps.
            AnimationState_Update(m_state, float(distance) / float(count) * m_currentAnimation->duration);
            AnimationState_Apply(m_state, skeleton);
        }
        // Stored even when there are no frames, so change detection compares against the requested
        // frame.
        m_lastFrame = frame;
        skeleton->x = x;
        skeleton->y = y;
        skeleton->flipX = xscale * m_baseScaleX < 0 ? 1 : 0;
        skeleton->flipY = yscale * m_baseScaleY < 0 ? 1 : 0;
        if (root) {
            root->scaleX = sx;
            root->scaleY = sy;
            root->rotation = angle;
        }
    }
    // Scripts see the applied local pose and may change bones before the
    // world transform.
    if (instance) PerformEventForInstance(instance, instance, kEventOther, kOtherAnimationUpdate);
    // The world transform and bounds are rebuilt on every call, changed or not, so collision tests
    // always see bones as the event left them.
    Skeleton_UpdateWorldTransform(skeleton);
    SkeletonBounds_Update(m_bounds, skeleton, true);
}

void CSkeletonInstance::PoseAtTime(float time, float x, float y, float xscale, float yscale, float angle)
{
    // Passes no instance, so no animation update event runs.
    Pose(FrameAtTime(time), x, y, xscale, yscale, angle, nullptr);
}

// --- Animations and skins -------------------------------------------------------------

void CSkeletonInstance::SetAnimation(const char* name)
{
    // A null name picks the data's first animation; an unknown name leaves the current animation
    // playing.
    if (!m_skeletonData) return;
    if (!name) {
        if (m_skeletonData->animationsCount == 0) return;
        name = m_skeletonData->animations[0]->name;
    }
    if (Animation* animation = SkeletonData_FindAnimation(m_skeletonData, name)) StartOnTrack0(animation);
}

// Only track 0 resets the frame counter and the current animation, because frame counting follows
// track 0 alone; other tracks play without affecting GetFrameCount.
TrackEntry* CSkeletonInstance::SetAnimationExt(const char* name, int track)
{
    if (!m_skeletonData) return nullptr;
    if (!name && track == 0) {
        if (m_skeletonData->animationsCount == 0) return nullptr;
        name = m_skeletonData->animations[0]->name;
    }
    Animation* animation = SkeletonData_FindAnimation(m_skeletonData, name);
    if (!animation) return nullptr;
    if (track == 0) {
        m_lastFrame = 0;
        m_currentAnimation = animation;
    }
    return AnimationState_SetAnimation(m_state, track, animation, 1);
}

const char* CSkeletonInstance::GetAnimation(int track) const
{
    const TrackEntry* entry = m_state ? AnimationState_GetCurrent(m_state, track) : nullptr;
    return entry && entry->animation ? NameOr(entry->animation->name) : "";
}

void CSkeletonInstance::ClearTrack(int track)
{
    // The track is range-checked against tracksCount before the state is asked to clear it; an
    // out-of-range track does nothing.
    if (m_state && track >= 0 && track < m_state->tracksCount) AnimationState_ClearTrack(m_state, track);
}

float CSkeletonInstance::GetAnimationDuration(const char* name) const
{
    if (Animation* animation = m_skeletonData ? SkeletonData_FindAnimation(m_skeletonData, name) : nullptr)
        return animation->duration;
    gMainConsole->Output("WARNING: Could not find animation \"%s\"\n", NameOr(name));
    return 0;
}

void CSkeletonInstance::SetMix(const char* from, const char* to, float duration)
{
    if (m_stateData) AnimationStateData_SetMixByName(m_stateData, from, to, duration);
}

void CSkeletonInstance::SetSkin(const char* name)
{
    // A null name falls back to the default skin, if any. The slots return to setup pose
    // afterwards so the new skin's attachments show.
    if (!m_skeleton) return;
    if (name) Skeleton_SetSkinByName(m_skeleton, name);
    else if (m_skeletonData->defaultSkin) Skeleton_SetSkinByName(m_skeleton, m_skeletonData->defaultSkin->name);
    Skeleton_SetSlotsToSetupPose(m_skeleton);
}

const char* CSkeletonInstance::GetSkin() const
{
    return m_skeleton && m_skeleton->skin ? NameOr(m_skeleton->skin->name) : "";
}

// --- Attachments ----------------------------------------------------------------------

void CSkeletonInstance::SetAttachment(const char* slotName, const char* attachmentName)
{
    if (!m_skeleton) return;
    int slotIndex = Skeleton_FindSlotIndex(m_skeleton, slotName);
    if (slotIndex < 0) return;
    Slot* slot = m_skeleton->slots[slotIndex];
    if (!attachmentName) {
        Slot_SetAttachment(slot, nullptr);
        return;
    }
    Attachment* attachment = nullptr;
    // Skins are searched in data order and the first match wins. Extra attachments follow, matched
    // by exact name in whatever slot is asked, so one extra attachment can go into any slot. A
    // name found nowhere leaves the slot unchanged.
    for (int i = 0; i < m_skeletonData->skinsCount && !attachment; ++i)
        attachment = Skin_GetAttachment(m_skeletonData->skins[i], slotIndex, attachmentName);
    for (int i = 0; i < m_extraCount && !attachment; ++i)
        if (m_extraAttachments[i]->name && std::strcmp(m_extraAttachments[i]->name, attachmentName) == 0)
            attachment = m_extraAttachments[i];
    if (attachment) Slot_SetAttachment(slot, attachment);
}

const char* CSkeletonInstance::GetAttachment(const char* slotName) const
{
    const Slot* slot = m_skeleton ? Skeleton_FindSlot(m_skeleton, slotName) : nullptr;
    return slot && slot->attachment ? NameOr(slot->attachment->name) : "";
}

void CSkeletonInstance::CreateAttachment(const char* name, CSprite* sprite, int subimage, float x, float y,
                                         float xscale, float yscale, float rotation)
{
    const QKTPageEntry* entry = nullptr;
    if (sprite && sprite->m_ppTPE && sprite->m_numFrames > 0) {
        // Wraps the subimage into the sprite's frames: with 4 frames, subimage 9 gives 1 and
        // subimage -1 gives -1 + 4 = 3.
        int frame = subimage % sprite->m_numFrames;
        entry = sprite->m_ppTPE[frame < 0 ? frame + sprite->m_numFrames : frame];
    }
    // A sprite without texture pages, frames or a valid texture only prints an error and makes
    // nothing.
    const GRTexture* texture = entry ? GR_Texture_Get(entry->texture) : nullptr;
    if (!texture) {
        gDebugConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                              sprite ? NameOr(sprite->m_pName) : "");
        return;
    }
    // Texture-page pixel positions times texel size give the UVs; for a texel width of 1/256, an
    // entry at x 64 and width 32 gives u 0.25 and u2 0.375. The region's pixel size is the
    // sprite's full size, not the entry's.
    float tw = texture->texelWidth, th = texture->texelHeight;
    AddRegionAttachment(name, sprite->m_pName, entry->texture, sprite->m_width, sprite->m_height, float(entry->x) * tw,
                        float(entry->y) * th, float(entry->x + entry->width) * tw,
                        float(entry->y + entry->height) * th, x, y, xscale, yscale, rotation);
}

void CSkeletonInstance::AddRegionAttachment(const char* name, const char* pageName, int textureId, int width,
                                            int height, float u, float v, float u2, float v2, float x, float y,
                                            float xscale, float yscale, float rotation)
{
    // The one-page, one-region atlas exists so the atlas attachment loader can resolve the region
    // by name. The page takes its size from the texture when the id is valid.
    if (!m_skeletonData || !name) return;
    Atlas* atlas = RUNTIME_NEW(Atlas);
    AtlasPage* page = AtlasPage_Create(atlas, pageName);
    AtlasPage_SetTextureId(page, textureId);
    if (const GRTexture* texture = GR_Texture_Get(textureId)) {
        page->width = texture->width;
        page->height = texture->height;
    }
    AtlasRegion* region = AtlasRegion_Create();
    region->name = RUNTIME_COPY_TEXT(name);
    region->width = region->originalWidth = width;
    region->height = region->originalHeight = height;
    region->u = u;
    region->v = v;
    region->u2 = u2;
    region->v2 = v2;
    region->page = page;
    atlas->pages = page;
    atlas->regions = region;

    // The loader serves only this call. The atlas is kept next to the attachment in m_extraAtlases
    // until Free, unless the loader makes nothing, in which case the atlas is disposed at once.
    AtlasAttachmentLoader* loader = AtlasAttachmentLoader_Create(atlas);
    Skin* skin = m_skeletonData->skinsCount > 0 ? m_skeletonData->skins[0] : nullptr;
    Attachment* attachment = AttachmentLoader_NewAttachment(loader, skin, ATTACHMENT_REGION, name, name);
    AttachmentLoader_Dispose(loader);
    if (!attachment) {
        Atlas_DisposeKeepingTextures(atlas);
        return;
    }
    auto* made = static_cast<RegionAttachment*>(attachment);
    // The size and transform are set before RegionAttachment_UpdateOffset so the offsets reflect
    // them. Names are not checked for duplicates; SetAttachment finds the first one appended.
    made->width = float(region->width);
    made->height = float(region->height);
    made->x = x;
    made->y = y;
    made->scaleX = xscale;
    made->scaleY = yscale;
    made->rotation = rotation;
    RegionAttachment_UpdateOffset(made);
    AppendExtraAttachment(made, atlas);
}

void CSkeletonInstance::AppendExtraAttachment(RegionAttachment* attachment, Atlas* atlas)
{
    // Both arrays grow by one on each call and stay parallel: index i of each belongs to the same
    // attachment.
    MEM_RESIZE(&m_extraAttachments, sizeof(RegionAttachment*) * size_t(m_extraCount + 1));
    MEM_RESIZE(&m_extraAtlases, sizeof(Atlas*) * size_t(m_extraCount + 1));
    m_extraAttachments[m_extraCount] = attachment;
    m_extraAtlases[m_extraCount] = atlas;
    ++m_extraCount;
}

// Rebuilds the attachment from the region's UVs and its page's texture id, so the copy gets its
// own atlas instead of sharing the other state's.
void CSkeletonInstance::CopyExtraAttachment(const RegionAttachment* attachment, const Atlas* atlas)
{
    const AtlasRegion* region = atlas ? atlas->regions : nullptr;
    if (!attachment || !region) return;
    AddRegionAttachment(attachment->name, region->page ? region->page->name : nullptr,
                        AtlasPage_GetTextureId(region->page), region->width, region->height, region->u, region->v,
                        region->u2, region->v2, attachment->x, attachment->y, attachment->scaleX, attachment->scaleY,
                        attachment->rotation);
}

void CSkeletonInstance::CopyFrom(const CSkeletonInstance* other)
{
    // Free runs first, so a null or empty other leaves this state empty. Init then starts the
    // first animation, which the other's track-0 animation replaces by name.
    Free();
    if (!other || !other->m_skeletonData) return;
    Init(other->m_skeletonData);

    // Track 0 only, from the start of its animation.
    const TrackEntry* entry = AnimationState_GetCurrent(other->m_state, 0);
    if (entry && entry->animation) {
        if (Animation* animation = SkeletonData_FindAnimation(m_skeletonData, entry->animation->name))
            StartOnTrack0(animation);
    }

    // The skin by name; without one "", which names no skin.
    const Skin* skin = other->m_skeleton->skin;
    const char* skinName = "";
    if (skin) skinName = skin->name ? skin->name : (m_skeletonData->defaultSkin ? NameOr(m_skeletonData->defaultSkin->name) : "");
    Skeleton_SetSkinByName(m_skeleton, skinName);
    Skeleton_SetSlotsToSetupPose(m_skeleton);

    // Extra attachments are copied before slots are filled so SetAttachment can resolve their
    // names in this state.
    for (int i = 0; i < other->m_extraCount; ++i)
        if (other->m_extraAttachments[i]->type == ATTACHMENT_REGION)
            CopyExtraAttachment(other->m_extraAttachments[i], other->m_extraAtlases[i]);

    for (int i = 0; i < m_skeletonData->slotsCount; ++i) {
        const char* slotName = m_skeletonData->slots[i]->name;
        const Slot* source = Skeleton_FindSlot(other->m_skeleton, slotName);
        if (source && source->attachment) SetAttachment(slotName, source->attachment->name);
    }

    // Walks the other state's mix table, from each animation to each target, and re-adds every
    // pair that names both animations.
    for (const FromEntry* from = other->m_stateData->entries; from; from = from->next)
        for (const ToEntry* to = from->toEntries; to; to = to->next)
            if (from->animation && to->animation)
                AnimationStateData_SetMixByName(m_stateData, from->animation->name, to->animation->name,
                                                to->duration);

    m_drawCollision = other->m_drawCollision;
    // The negated x makes the pose below count as changed.
    const Skeleton* source = other->m_skeleton;
    m_skeleton->x = -source->x;
    const Bone* root = source->root;
    // Track 0 restarted at frame 0, so posing at the other's last frame steps the animation
    // forward that many frames to where the other stood.
    Pose(other->m_lastFrame, source->x, source->y, root ? root->scaleX : 1, root ? root->scaleY : 1,
         root ? root->rotation : 0, nullptr);
}

// --- Box and collisions ---------------------------------------------------------------

bool CSkeletonInstance::GetBoundingBox(tagQKRECT* box, int frame, float x, float y, float xscale, float yscale,
                                       float angle)
{
    // The count checked is from the previous pose, but the box comes from the new pose made below.
    // Adding 0.5 before truncating rounds positive edges, so a minX of 10.6 gives 11 and 10.4
    // gives 10.
    if (!m_bounds || m_bounds->count == 0) return false;
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    box->left = Real_TruncInt32(m_bounds->minX + 0.5f);
    box->top = Real_TruncInt32(m_bounds->minY + 0.5f);
    box->right = Real_TruncInt32(m_bounds->maxX + 0.5f);
    box->bottom = Real_TruncInt32(m_bounds->maxY + 0.5f);
    return true;
}

bool CSkeletonInstance::CollidePoint(int frame, float x, float y, float xscale, float yscale, float angle, float px,
                                     float py)
{
    if (!m_skeleton) return false;
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    // A point inside any bounding polygon collides; the polygon found is used only as a yes or no.
    return SkeletonBounds_ContainsPoint(m_bounds, px, py) != nullptr;
}

bool CSkeletonInstance::CollideLine(int frame, float x, float y, float xscale, float yscale, float angle, float x1,
                                    float y1, float x2, float y2)
{
    if (!m_skeleton) return false;
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    return SkeletonBounds_IntersectsSegment(m_bounds, x1, y1, x2, y2) != nullptr;
}

bool CSkeletonInstance::CollideRect(int frame, float x, float y, float xscale, float yscale, float angle, float x1,
                                    float y1, float x2, float y2)
{
    if (!m_skeleton) return false;
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    // The diagonal, then the four sides: a rectangle wholly inside a
    // polygon crosses no edge and does not collide.
    const float segments[5][4] = {
        {x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1},
    };
    for (const auto& s : segments)
        if (SkeletonBounds_IntersectsSegment(m_bounds, s[0], s[1], s[2], s[3])) return true;
    return false;
}

bool CSkeletonInstance::CollideSkeleton(int frame, float x, float y, float xscale, float yscale, float angle,
                                        CSkeletonInstance* other, int otherFrame, float ox, float oy, float oxscale,
                                        float oyscale, float oangle)
{
    if (!m_skeleton || !other || !other->m_skeleton) return false;
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    other->Pose(otherFrame, ox, oy, oxscale, oyscale, oangle, nullptr);
    const SkeletonBounds* bounds = other->m_bounds;
    // Vertices are x, y pairs, so n is half the float count. j wraps so the last edge closes the
    // polygon: with 4 points the edges are 0-1, 1-2, 2-3 and 3-0. As with rectangles, one polygon
    // wholly inside another crosses no edge and does not collide.
    for (int p = 0; p < bounds->count; ++p) {
        const Polygon* polygon = bounds->polygons[p];
        int n = polygon->count / 2;
        for (int i = 0; i < n; ++i) {
            int j = (i + 1) % n;
            const float* v = polygon->vertices;
            if (SkeletonBounds_IntersectsSegment(m_bounds, v[2 * i], v[2 * i + 1], v[2 * j], v[2 * j + 1]))
                return true;
        }
    }
    return false;
}

bool CSkeletonInstance::CollideSprite(int frame, float x, float y, float xscale, float yscale, float angle,
                                      CSprite* sprite, const tagQKRECT* spriteBox, int subimage, float sx, float sy,
                                      float sxscale, float syscale, float sangle)
{
    if (!m_skeleton || !sprite || sprite->m_numFrames <= 0 || !spriteBox) return false;
    // A sprite scaled to nothing covers no pixel.
    if (sxscale == 0 || syscale == 0) return false;
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    // Without masks every pixel of the sprite's frame counts.
    sprite->BuildMasks();
    const CMask* mask = sprite->MaskForFrame(subimage);
    const SkeletonBounds* bounds = m_bounds;
    // Only pixels inside both the sprite's box and the skeleton's bounds box are tested.
    Span columns = Overlap(float(spriteBox->left), float(spriteBox->right), bounds->minX, bounds->maxX);
    Span rows = Overlap(float(spriteBox->top), float(spriteBox->bottom), bounds->minY, bounds->maxY);
    // Each pixel is moved back into the sprite's frame: taken relative to the sprite's position,
    // rotated by the negative angle, divided by the scale, then offset by the origin.
    float a = -sangle * kDegToRad;
    float s = std::sin(a), c = std::cos(a);
    float ix = 1 / sxscale, iy = 1 / syscale;
    for (int i = columns.first; i <= columns.last; ++i) {
        for (int j = rows.first; j <= rows.last; ++j) {
            float dx = float(i) - sx, dy = float(j) - sy;
            float fx = float(sprite->m_xorigin) + (dy * s + dx * c) * ix;
            float fy = float(sprite->m_yorigin) + (dy * c - dx * s) * iy;
            // Outside the sprite's frame before any conversion.
            if (!(fx > -1 && fx < float(sprite->m_width) && fy > -1 && fy < float(sprite->m_height))) continue;
            int mx = Real_TruncInt32(fx), my = Real_TruncInt32(fy);
            if (mx < 0 || my < 0) continue;
            if (mask) {
                // The mask is read row by row at sprite width; an index past the mask's size
                // counts as an empty pixel.
                size_t at = size_t(my) * size_t(sprite->m_width) + size_t(mx);
                if (at >= size_t(mask->size > 0 ? mask->size : 0) || !mask->data[at]) continue;
            }
            if (SkeletonBounds_ContainsPoint(bounds, float(i), float(j))) return true;
        }
    }
    return false;
}

bool CSkeletonInstance::CollideEllipse(int frame, float x, float y, float xscale, float yscale, float angle, int x1,
                                       int y1, int x2, int y2)
{
    if (!m_skeleton) return false;
    // Centre and radii use integer division: x1 10 and x2 31 give centre 20 and radius 10.
    int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    int rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    // An ellipse without width or height holds no point.
    if (rx == 0 || ry == 0) return false;
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    const SkeletonBounds* bounds = m_bounds;
    Span columns = Overlap(float(x1), float(x2), bounds->minX, bounds->maxX);
    Span rows = Overlap(float(y1), float(y2), bounds->minY, bounds->maxY);
    float width = bounds->maxX - bounds->minX, height = bounds->maxY - bounds->minY;
    float ox = m_skeleton->x - bounds->minX, oy = m_skeleton->y - bounds->minY;
    bool plain = xscale == 1 && yscale == 1 && std::fabs(angle) < 0.0001f;
    int left = Real_TruncInt32(x - 0.5f - ox), top = Real_TruncInt32(y - 0.5f - oy);
    float a = -angle * kDegToRad;
    float s = std::sin(a), c = std::cos(a);
    for (int i = columns.first; i <= columns.last; ++i) {
        for (int j = rows.first; j <= rows.last; ++j) {
            // A pixel belongs to the ellipse when (dx / rx)² + (dy / ry)² is at most 1.
            double ex = double(i - cx) / rx, ey = double(j - cy) / ry;
            if (ex * ex + ey * ey > 1) continue;
            // The pixel must also fall inside the bounds box carried into the skeleton's frame.
            // Without scale or rotation that is an integer offset test from the box's top-left;
            // otherwise the pixel is rotated back and divided by the scale first.
            if (plain) {
                if (!(i - left >= 0 && float(i - left) < width && j - top >= 0 && float(j - top) < height)) continue;
            } else {
                float dx = float(i) - x, dy = float(j) - y;
                float lx = std::floor((dy * s + dx * c) / xscale + ox);
                float ly = std::floor((dy * c - dx * s) / yscale + oy);
                if (!(lx >= 0 && lx < width && ly >= 0 && ly < height)) continue;
            }
            if (SkeletonBounds_ContainsPoint(bounds, float(i), float(j))) return true;
        }
    }
    return false;
}

// --- Bone maps ------------------------------------------------------------------------

namespace {

// A float field of a bone record under its map key.
template <typename T>
struct BoneField {
    const char* key;
    float T::*member;
};

// Setup fields alone include length; the map key "angle" stands for rotation.
constexpr BoneField<BoneData> kSetupFields[] = {
    {"length", &BoneData::length}, {"x", &BoneData::x},           {"y", &BoneData::y},
    {"angle", &BoneData::rotation}, {"xscale", &BoneData::scaleX}, {"yscale", &BoneData::scaleY},
};
constexpr BoneField<Bone> kLocalFields[] = {
    {"x", &Bone::x}, {"y", &Bone::y}, {"angle", &Bone::rotation}, {"xscale", &Bone::scaleX}, {"yscale", &Bone::scaleY},
};
// World fields are only ever added to maps; SetBoneState never reads them.
constexpr BoneField<Bone> kWorldFields[] = {
    {"worldX", &Bone::worldX},           {"worldY", &Bone::worldY},           {"worldAngle", &Bone::worldRotation},
    {"worldScaleX", &Bone::worldScaleX}, {"worldScaleY", &Bone::worldScaleY},
};

// Adds the fields as reals (a key the map holds keeps its value).
template <typename T, size_t N>
void AddFields(CDS_Map* map, const T* record, const BoneField<T> (&fields)[N])
{
    for (const BoneField<T>& field : fields) map->AddEntry(field.key, record->*field.member, nullptr);
}

// Sets the fields whose keys the map holds.
template <typename T, size_t N>
void SetFields(const CDS_Map* map, T* record, const BoneField<T> (&fields)[N])
{
    for (const BoneField<T>& field : fields) MapReal(map, field.key, &(record->*field.member));
}

}  // namespace

// The parent goes in as a text entry under "parent", and only when the bone has one.
bool CSkeletonInstance::GetBoneData(const char* bone, int map) const
{
    const BoneData* data = m_skeletonData ? SkeletonData_FindBone(m_skeletonData, bone) : nullptr;
    CDS_Map* target = DsMap_Get(map);
    if (!data || !target) return false;
    AddFields(target, data, kSetupFields);
    if (data->parent) target->AddEntry("parent", 0, NameOr(data->parent->name));
    return true;
}

// Writes the shared setup data, so the change reaches every state built on that SkeletonData.
bool CSkeletonInstance::SetBoneData(const char* bone, int map)
{
    BoneData* data = m_skeletonData ? SkeletonData_FindBone(m_skeletonData, bone) : nullptr;
    const CDS_Map* source = DsMap_Get(map);
    if (!data || !source) return false;
    SetFields(source, data, kSetupFields);
    return true;
}

bool CSkeletonInstance::GetBoneState(const char* bone, int map) const
{
    const Bone* b = m_skeleton ? Skeleton_FindBone(m_skeleton, bone) : nullptr;
    CDS_Map* target = DsMap_Get(map);
    if (!b || !target) return false;
    AddFields(target, b, kLocalFields);
    AddFields(target, b, kWorldFields);
    if (b->parent) target->AddEntry("parent", 0, NameOr(b->parent->data->name));
    return true;
}

// Only local values are written; Pose's next world transform derives the world values from them.
bool CSkeletonInstance::SetBoneState(const char* bone, int map)
{
    Bone* b = m_skeleton ? Skeleton_FindBone(m_skeleton, bone) : nullptr;
    const CDS_Map* source = DsMap_Get(map);
    if (!b || !source) return false;
    SetFields(source, b, kLocalFields);
    return true;
}
