/*
 * Loads a skeleton sprite's atlas, reader and skeleton data, either from a sprite record's payload
 * or from a ".atlas" and ".json" file pair, and draws that data through the vertex batch. Every
 * drawing entry point follows the same path: it sets Bone_SetYDown, gets a CSkeletonInstance (the
 * instance's own one or a temporary one made here and deleted here), chooses the animation and
 * skin, poses it, and then hands its Skeleton to DrawSlots or DrawCollisionBounds. DrawSlots sends
 * each slot's attachment to a region, mesh or skinned-mesh routine, and all three write triangle
 * lists through PutVertex. The three member pointers are filled by the load methods and are
 * released together in the destructor.
 */
#include "Files/Skeleton/SkeletonSprite.h"

#include <climits>
#include <cstring>
#include <string>

#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Skeleton/AnimationState.h"
#include "Files/Skeleton/Atlas.h"
#include "Files/Skeleton/Host.h"
#include "Files/Skeleton/Skeleton.h"
#include "Files/Skeleton/SkeletonBounds.h"
#include "Files/Skeleton/SkeletonInstance.h"
#include "Files/Skeleton/SkeletonJson.h"
#include "Files/Skeleton/SkeletonPayload.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"

namespace {

inline const char* NameOr(const char* name) { return name ? name : ""; }

// A copy of length bytes with a zero byte after them, unscrambled.
char* UnscrambledCopy(const uint8_t* bytes, int length)
{
    // The extra byte holds the terminator. Because unscrambling covers only length bytes, the
    // terminator stays zero: a length of 3 allocates 4 bytes and only bytes 0 to 2 change. A
    // negative length gives an empty string.
    if (length < 0) length = 0;
    char* copy = RUNTIME_MALLOC(char, size_t(length) + 1);
    if (!copy) return nullptr;
    if (length > 0) std::memcpy(copy, bytes, size_t(length));
    copy[length] = '\0';
    CSkeletonSprite::UnscrambleText(reinterpret_cast<uint8_t*>(copy), length);
    return copy;
}

// A channel of the vertex colour: truncated, limited to 0..255.
inline uint32_t Channel(float value)
{
    // Written as !(value > 0) so that NaN counts as 0 along with negatives; 254.9 truncates to
    // 254.
    if (!(value > 0)) return 0;
    if (value >= 255) return 255;
    return uint32_t(value);
}

// The GL texture of the page an attachment's region lies on (null: none).
GLTexture* TextureOf(const void* rendererObject)
{
    const auto* region = static_cast<const AtlasRegion*>(rendererObject);
    if (!region) return nullptr;
    // A negative texture id means the page has no texture, so the vertices are batched with a null
    // texture.
    int id = AtlasPage_GetTextureId(region->page);
    return id >= 0 ? GR_Texture_GetGLTexture(id) : nullptr;
}

inline void PutVertex(SVertexTextured* v, float x, float y, float z, uint32_t colour, float u, float uvV)
{
    v->x = x;
    v->y = y;
    v->z = z;
    v->colour = colour;
    v->u = u;
    v->v = uvV;
}

// The triangles of a mesh over world positions and texture coordinates of
// count floats; triangles naming a vertex outside them are left out.
void DrawTriangles(const float* world, const float* uvs, int count, const int* triangles, int trianglesCount,
                   GLTexture* texture, uint32_t colour)
{
    // count is a number of floats, so count 8 allows vertex indices 0 to 3. A triangle such as (0,
    // 1, 4) fails this test and is skipped in both passes.
    auto valid = [&](int index) { return index >= 0 && index < count / 2; };
    int vertices = 0;
    // The first pass only counts, so the batch allocation matches exactly what the second pass
    // writes. Both passes must use the same test. Trailing indices that do not make a full triple
    // are ignored.
    for (int k = 0; k + 2 < trianglesCount; k += 3)
        if (valid(triangles[k]) && valid(triangles[k + 1]) && valid(triangles[k + 2])) vertices += 3;
    if (vertices == 0) return;
    auto* v = static_cast<SVertexTextured*>(
        GR_Batch_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_STRIDE_TEXTURED, vertices));
    if (!v) return;
    float z = GR_3D_GetDepth();
    for (int k = 0; k + 2 < trianglesCount; k += 3) {
        if (!(valid(triangles[k]) && valid(triangles[k + 1]) && valid(triangles[k + 2]))) continue;
        for (int corner = 0; corner < 3; ++corner) {
            // A vertex index is doubled because world and uvs both store x,y pairs, so vertex 3
            // reads floats 6 and 7.
            int index = triangles[k + corner] * 2;
            PutVertex(v++, world[index], world[index + 1], z, colour, uvs[index], uvs[index + 1]);
        }
    }
}

}  // namespace

CSkeletonSprite::~CSkeletonSprite()
{
    SkeletonData_Dispose(m_pSkeletonData);
    SkeletonJson_Dispose(m_pJson);
    Atlas_Dispose(m_pAtlas);
}

void CSkeletonSprite::UnscrambleText(uint8_t* text, int length) { SkeletonPayload_Unscramble(text, length); }

// --- Loading --------------------------------------------------------------------------

bool CSkeletonSprite::LoadFromMemory(const uint8_t* data, uint32_t jsonLength, uint32_t atlasLength,
                                     uint32_t imageLength, int32_t imageWidth, int32_t imageHeight)
{
    // The lengths are signed: a negative one (a word of 2^31 and up) is no
    // text.
    int json = jsonLength > INT_MAX ? 0 : int(jsonLength);
    // A length above INT_MAX counts as 0. This keeps the offset arithmetic below and the int
    // lengths handed to the reader and the atlas non-negative.
    int atlas = atlasLength > INT_MAX ? 0 : int(atlasLength);
    int image = imageLength > INT_MAX ? 0 : int(imageLength);
    // data points at the texts (payload offset 24). The texture comes after both texts, so for J =
    // 100 and A = 40 it starts at data + 140.
    const uint8_t* imageBytes = data ? data + json + atlas : nullptr;
    // The host gets the payload's PNG bytes before the atlas is created from its text.
    SkeletonHost_SetTextureSource(imageBytes, image, imageWidth, imageHeight);
    char* jsonText = UnscrambledCopy(data, json);
    char* atlasText = UnscrambledCopy(data ? data + json : nullptr, atlas);
    m_pAtlas = Atlas_Create(atlasText, atlas, "", nullptr);
    m_pJson = SkeletonJson_CreateWithAtlas(m_pAtlas);
    // The reader gets the exact length, so the unscrambled copy only has to be complete for that
    // many bytes.
    m_pSkeletonData = SkeletonJson_ReadSkeletonDataLength(m_pJson, jsonText, json);
    if (!m_pSkeletonData) gMainConsole->Output("Error: %s\n", NameOr(m_pJson->error));
    // Both copies can be freed once the atlas and the data have been built from them.
    Runtime_Free(jsonText);
    Runtime_Free(atlasText);
    return m_pSkeletonData != nullptr;
}

bool CSkeletonSprite::LoadFromFile(const char* path)
{
    if (!path) return false;
    // From the end: the first dot ends the name; the first separator ends
    // the directory (which keeps it).
    size_t length = std::strlen(path);
    // Scanning "dir/hero.json" from the end, the dot at index 8 sets nameEnd to 8, and the '/' at
    // index 3 sets nameStart to 4. That gives directory "dir/" and name "hero". Dots before the
    // last separator are never seen, and a name with no dot keeps its whole length.
    size_t nameEnd = length, nameStart = 0;
    for (size_t i = length; i > 0; --i) {
        char c = path[i - 1];
        if (c == '/' || c == '\\') {
            nameStart = i;
            break;
        }
        // nameEnd is only set while it still equals length, so only the dot nearest the end
        // counts: "a.b.json" gives the name "a.b".
        if (c == '.' && nameEnd == length) nameEnd = i - 1;
    }
    std::string directory(path, nameStart);
    std::string name(path + nameStart, nameEnd - nameStart);
    // Resets the host texture source that LoadFromMemory sets to payload bytes, before the atlas
    // is read from files.
    SkeletonHost_SetTextureSource(nullptr, 0, 0, 0);
    return LoadAtlasAndJson(name.c_str(), directory.c_str());
}

bool CSkeletonSprite::LoadAtlasAndJson(const char* name, const char* directory)
{
    // directory is used as given, so it must end with its separator; LoadFromFile leaves the
    // separator on.
    std::string base = std::string(NameOr(directory)) + NameOr(name);
    m_pAtlas = Atlas_CreateFromFile((base + ".atlas").c_str(), nullptr);
    if (m_pAtlas && m_pAtlas->regions && m_pAtlas->pages) {
        const AtlasRegion* region = m_pAtlas->regions;
        const AtlasPage* page = m_pAtlas->pages;
        gMainConsole->Output("First region name: %s, x: %d, y: %d\n", NameOr(region->name), region->x, region->y);
        gMainConsole->Output("First page name: %s, size: %d, %d\n", NameOr(page->name), page->width, page->height);
    }
    // The reader is created even when the atlas file failed to load. Any failure then shows up as
    // null data with the reader's error text.
    m_pJson = SkeletonJson_CreateWithAtlas(m_pAtlas);
    m_pSkeletonData = SkeletonJson_ReadSkeletonDataFile(m_pJson, (base + ".json").c_str());
    if (!m_pSkeletonData) {
        gMainConsole->Output("Error: %s\n", NameOr(m_pJson->error));
        return false;
    }
    // The text printed when the data has no default skin is ours to choose.
    gMainConsole->Output("Default skin name: %s\n",
                         m_pSkeletonData->defaultSkin ? NameOr(m_pSkeletonData->defaultSkin->name) : "(none)");
    return true;
}

// --- Drawing --------------------------------------------------------------------------

CSkeletonInstance* CSkeletonSprite::TemporaryState(const char* animation) const
{
    auto* state = new CSkeletonInstance(m_pSkeletonData);
    // When animation is null or no animation of that name exists, this method sets nothing on
    // track 0. The state stays as its constructor left it, and the caller deletes it.
    if (animation) {
        if (Animation* named = SkeletonData_FindAnimation(m_pSkeletonData, animation)) {
            AnimationState_SetAnimation(state->m_state, 0, named, 1);
            state->m_currentAnimation = named;
            state->m_lastFrame = 0;
        }
    }
    return state;
}

void CSkeletonSprite::Draw(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                           float alpha)
{
    CInstance* instance = DrawingInstance;
    CSkeletonInstance* state = instance ? instance->GetSkeletonAnimation() : nullptr;
    // With no drawing instance, or one without skeleton state, this falls back to a temporary
    // state showing the first animation and the default skin at this frame.
    if (!state) {
        DrawSkeleton(nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr);
        return;
    }
    // The instance's own state, even when the sprite drawn is another one.
    Bone_SetYDown(1);
    state->Pose(frame, x, y, xscale, yscale, angle, instance);
    DrawSlots(state->m_skeleton, colour, alpha);
    if (state->m_drawCollision) DrawCollisionBounds(state->m_bounds);
}

void CSkeletonSprite::DrawSkeleton(const char* animation, const char* skin, int frame, float x, float y,
                                   float xscale, float yscale, float angle, uint32_t colour, float alpha,
                                   CInstance* instance)
{
    if (!m_pSkeletonData) return;
    Bone_SetYDown(1);
    CSkeletonInstance* own = instance ? instance->GetSkeletonAnimation() : nullptr;
    // A temporary state is only made when the instance has none. It is deleted at the end, so
    // nothing chosen below outlives this call.
    CSkeletonInstance* state = own ? own : new CSkeletonInstance(m_pSkeletonData);
    Skeleton* skeleton = state->m_skeleton;

    if (animation) {
        const TrackEntry* current = AnimationState_GetCurrent(state->m_state, 0);
        const char* currentName = current && current->animation ? NameOr(current->animation->name) : "";
        Animation* named = SkeletonData_FindAnimation(state->m_skeletonData, animation);
        // The animation is only restarted when a different one is asked for. Calling again with
        // the current name leaves the track and m_lastFrame as they are, and an unknown name
        // changes nothing.
        if (std::strcmp(currentName, animation) != 0 && named) {
            AnimationState_SetAnimation(state->m_state, 0, named, 1);
            state->m_currentAnimation = named;
            state->m_lastFrame = 0;
        }
    } else if (state->m_skeletonData->animationsCount > 0) {
        // Restarted every time: the pose depends only on the frame given.
        Animation* first = state->m_skeletonData->animations[0];
        // The first animation is set again on every call without a name, even on the instance's
        // own state, so m_lastFrame goes back to 0 each time.
        AnimationState_SetAnimation(state->m_state, 0, first, 1);
        state->m_currentAnimation = first;
        state->m_lastFrame = 0;
    }

    if (skin) {
        const char* currentSkin = skeleton->skin ? NameOr(skeleton->skin->name) : "";
        // The skin is switched and the slots are reset to the setup pose only when the name
        // differs, so repeated calls keep the attachments already showing.
        if (std::strcmp(currentSkin, skin) != 0) {
            Skeleton_SetSkinByName(skeleton, skin);
            Skeleton_SetSlotsToSetupPose(skeleton);
        }
    } else {
        // With no skin named, the default skin (when there is one) and the setup slots are applied
        // on every call. This replaces any attachments changed on an instance's own state.
        if (const Skin* defaultSkin = state->m_skeletonData->defaultSkin)
            Skeleton_SetSkinByName(skeleton, defaultSkin->name);
        Skeleton_SetSlotsToSetupPose(skeleton);
    }

    state->Pose(frame, x, y, xscale, yscale, angle, nullptr);
    DrawSlots(skeleton, colour, alpha);
    // An instance's own state is never deleted here.
    if (state != own) delete state;
}

void CSkeletonSprite::DrawSkeletonTime(const char* animation, const char* skin, float time, float x, float y,
                                       float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    if (!m_pSkeletonData) return;
    Bone_SetYDown(1);
    CSkeletonInstance* state = TemporaryState(animation);
    state->SetSkin(skin);
    state->PoseAtTime(time, x, y, xscale, yscale, angle);
    DrawSlots(state->m_skeleton, colour, alpha);
    delete state;
}

void CSkeletonSprite::DrawSkeletonInstance(const CSkeletonInstance* source, const char* animation, const char* skin,
                                           float frame, float x, float y, float xscale, float yscale, float angle,
                                           uint32_t colour, float alpha)
{
    if (!m_pSkeletonData) return;
    Bone_SetYDown(1);
    CSkeletonInstance* state = TemporaryState(animation);
    state->SetSkin(skin);
    // The fractional part of frame is dropped before posing.
    state->Pose(Real_TruncInt32(frame), x, y, xscale, yscale, angle, nullptr);
    // Only the attachments are taken over, not the animation or the bones.
    if (source && source->m_skeleton) {
        const Skeleton* shown = source->m_skeleton;
        for (int i = 0; i < shown->slotsCount; ++i) {
            const Slot* slot = shown->slots[i];
            // Attachments are matched by slot name, so the source state only needs slots with the
            // same names. A source slot with no attachment passes null.
            state->SetAttachment(slot->data->name, slot->attachment ? slot->attachment->name : nullptr);
        }
    }
    DrawSlots(state->m_skeleton, colour, alpha);
    delete state;
}

void CSkeletonSprite::DrawSkeletonCollision(const char* animation, int frame, float x, float y, float xscale,
                                            float yscale, float angle)
{
    if (!m_pSkeletonData) return;
    Bone_SetYDown(1);
    CSkeletonInstance* state = TemporaryState(animation);
    state->Pose(frame, x, y, xscale, yscale, angle, nullptr);
    DrawCollisionBounds(state->m_bounds);
    delete state;
}

uint32_t CSkeletonSprite::VertexColour(const Skeleton* skeleton, const Slot* slot, uint32_t colour, float alpha)
{
    // Engine colours keep red in the low byte, so 0x0000FF80 gives red 128, green 255 and blue 0.
    float red = float(colour & 0xFF), green = float(colour >> 8 & 0xFF), blue = float(colour >> 16 & 0xFF);
    uint32_t r = Channel(skeleton->r * red * slot->r);
    uint32_t g = Channel(skeleton->g * green * slot->g);
    uint32_t b = Channel(skeleton->b * blue * slot->b);
    // Alpha is scaled to 0..255 here. With skeleton and slot colours of 1 and alpha 0.5, the
    // example above packs to 0x7F00FF80 (127 in the top byte).
    uint32_t a = Channel(skeleton->a * alpha * 255 * slot->a);
    // The batch's byte order: red, green, blue, alpha.
    return r | g << 8 | b << 16 | a << 24;
}

void CSkeletonSprite::DrawSlots(const Skeleton* skeleton, uint32_t colour, float alpha)
{
    if (!skeleton) return;
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        // Slots come from drawOrder, so later entries draw over earlier ones. A slot with no
        // attachment or no bone is skipped.
        const Slot* slot = skeleton->drawOrder[i];
        if (!slot || !slot->attachment || !slot->bone) continue;
        uint32_t vertexColour = VertexColour(skeleton, slot, colour, alpha);
        switch (slot->attachment->type) {
        case ATTACHMENT_REGION: DrawRegion(slot, vertexColour); break;
        case ATTACHMENT_MESH: DrawMesh(slot, vertexColour); break;
        case ATTACHMENT_SKINNED_MESH: DrawSkinnedMesh(slot, vertexColour); break;
        default: break;  // bounding boxes draw nothing
        }
    }
}

void CSkeletonSprite::DrawRegion(const Slot* slot, uint32_t vertexColour)
{
    const auto* region = static_cast<const RegionAttachment*>(slot->attachment);
    // The four corners are stored as x,y pairs. The REGION_ indices point at a corner's x in both
    // world and uvs, with y one float later.
    float world[8];
    RegionAttachment_ComputeWorldVertices(region, slot->bone, world);
    auto* v = static_cast<SVertexTextured*>(
        GR_Batch_AllocVerts(PR_TRIANGLELIST, TextureOf(region->rendererObject), VERTEX_STRIDE_TEXTURED, 6));
    if (!v) return;
    float z = GR_3D_GetDepth();
    const float* uv = region->uvs;
    // Top-left, top-right, bottom-right; bottom-right, bottom-left, top-left.
    const int corners[6] = {REGION_ULX, REGION_URX, REGION_BRX, REGION_BRX, REGION_BLX, REGION_ULX};
    for (int corner : corners) PutVertex(v++, world[corner], world[corner + 1], z, vertexColour, uv[corner], uv[corner + 1]);
}

void CSkeletonSprite::DrawMesh(const Slot* slot, uint32_t vertexColour)
{
    const auto* mesh = static_cast<const MeshAttachment*>(slot->attachment);
    // verticesCount is used as a float count, two per vertex, which matches how DrawTriangles
    // halves it.
    int count = mesh->verticesCount;
    if (count <= 0 || !mesh->uvs) return;
    auto* world = static_cast<float*>(MEM_ALLOC(sizeof(float) * size_t(count), true));
    MeshAttachment_ComputeWorldVertices(mesh, slot, world);
    DrawTriangles(world, mesh->uvs, count, mesh->triangles, mesh->trianglesCount, TextureOf(mesh->rendererObject),
                  vertexColour);
    MEM_FREE(world);
}

void CSkeletonSprite::DrawSkinnedMesh(const Slot* slot, uint32_t vertexColour)
{
    const auto* mesh = static_cast<const SkinnedMeshAttachment*>(slot->attachment);
    // A skinned mesh produces one world x,y pair per uv pair, so uvsCount sizes the world buffer.
    int count = mesh->uvsCount;
    if (count <= 0 || !mesh->uvs) return;
    auto* world = static_cast<float*>(MEM_ALLOC(sizeof(float) * size_t(count), true));
    SkinnedMeshAttachment_ComputeWorldVertices(mesh, slot, world);
    DrawTriangles(world, mesh->uvs, count, mesh->triangles, mesh->trianglesCount, TextureOf(mesh->rendererObject),
                  vertexColour);
    MEM_FREE(world);
}

void CSkeletonSprite::DrawCollisionBounds(const SkeletonBounds* bounds)
{
    if (!bounds) return;
    GR_Draw_Line(bounds->minX, bounds->minY, bounds->minX, bounds->maxY);
    GR_Draw_Line(bounds->minX, bounds->maxY, bounds->maxX, bounds->maxY);
    GR_Draw_Line(bounds->maxX, bounds->maxY, bounds->maxX, bounds->minY);
    GR_Draw_Line(bounds->maxX, bounds->minY, bounds->minX, bounds->minY);
    // The box is drawn first, then each polygon as a closed outline.
    for (int p = 0; p < bounds->count; ++p) {
        const Polygon* polygon = bounds->polygons[p];
        int n = polygon->count / 2;
        const float* v = polygon->vertices;
        for (int i = 0; i < n; ++i) {
            // The modulo joins the last point back to the first: with n = 3 the edges are 0-1, 1-2
            // and 2-0. For n = 0 the loop body never runs.
            int j = (i + 1) % n;
            GR_Draw_Line(v[2 * i], v[2 * i + 1], v[2 * j], v[2 * j + 1]);
        }
    }
}

// --- Lists ------------------------------------------------------------------------------

namespace {
void AddName(CDS_List* list, const char* name)
{
    RValue value = RValue_MakeUndefined();
    RValue_SetString(&value, NameOr(name));
    list->Add(&value);
    RValue_Release(&value);
}

// The name of every record, in order.
template <typename T>
void AddNames(CDS_List* list, T* const* records, int count)
{
    for (int i = 0; list && i < count; ++i) AddName(list, records[i]->name);
}
}  // namespace

void CSkeletonSprite::ListAnimations(CDS_List* list) const
{
    if (m_pSkeletonData) AddNames(list, m_pSkeletonData->animations, m_pSkeletonData->animationsCount);
}

void CSkeletonSprite::ListSkins(CDS_List* list) const
{
    if (m_pSkeletonData) AddNames(list, m_pSkeletonData->skins, m_pSkeletonData->skinsCount);
}

void CSkeletonSprite::ListSlots(CDS_List* list) const
{
    if (!list || !m_pSkeletonData) return;
    for (int i = 0; i < m_pSkeletonData->slotsCount; ++i) {
        const SlotData* slot = m_pSkeletonData->slots[i];
        const char* attachment = slot->attachmentName ? slot->attachmentName : "(none)";
        // The 3 counts the key and value triples that follow. The new map's index is added to the
        // list as a real.
        int map = DsMap_CreateFromEntries(3, "name", 0.0, NameOr(slot->name), "bone", 0.0,
                                          slot->boneData ? NameOr(slot->boneData->name) : "", "attachment", 0.0,
                                          attachment);
        RValue value = RValue_MakeReal(double(map));
        list->Add(&value);
    }
}
