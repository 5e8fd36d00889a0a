/*
 * Turns skeleton JSON text into a SkeletonData. The text is parsed into a Json tree, which one
 * Reader walks section by section: bones, IK constraints, slots, skins and events, then
 * animations. The order matters because the earlier sections fill name maps that the later ones
 * look names up in. A failure in the setup sections disposes the whole data and gives null, while
 * a failing animation is dropped and the rest is still returned. Error text is kept in the
 * SkeletonJson and cleared when the next parse starts, and lengths and positions are multiplied by
 * its scale during the read.
 */
#include "Files/Skeleton/SkeletonJson.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Files/Code/RValue_Convert.h"
#include "Files/Skeleton/Animation.h"
#include "Files/Skeleton/AttachmentLoader.h"
#include "Files/Skeleton/Json.h"
#include "Files/Skeleton/Runtime.h"
#include "Files/Skeleton/SkeletonData.h"

namespace {

// Counted in bytes. It caps both the stored error text and the excerpt of unparsable JSON that is
// put into it.
constexpr size_t kMaxErrorLength = 255;

// --- Values -------------------------------------------------------------------

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Component index (0 red .. 3 alpha) of an eight-digit colour text, 0..1;
// -1 for a text that is not eight bytes long or a pair that is not wholly
// hexadecimal.
float ColourComponent(const char* text, int index)
{
    // The length check also keeps the two reads below inside the text for components 0 to 3, whose
    // last index is 3 * 2 + 1 = 7.
    if (!text || std::strlen(text) != 8) return -1;
    int high = HexDigit(text[index * 2]), low = HexDigit(text[index * 2 + 1]);
    // Both digits are checked before they are combined, since a -1 could otherwise hide in a
    // plausible value: high 1 with low -1 would give 15.
    if (high < 0 || low < 0) return -1;
    // The factor is 1/255. The pair "80" is 8 * 16 + 0 = 128 and gives about 0.502.
    return float(high * 16 + low) * 0.003921569f;
}

// The components are judged separately and no error is raised: "ff00zz80" gives about 1, 0, -1 and
// 0.502. A null text or one of another length sets all four to -1, overwriting whatever defaults
// the record had.
void ReadColour(const char* text, float* r, float* g, float* b, float* a)
{
    *r = ColourComponent(text, 0);
    *g = ColourComponent(text, 1);
    *b = ColourComponent(text, 2);
    *a = ColourComponent(text, 3);
}

// The numbers of an array node as floats (times scale) into a new block of
// at least count floats; missing ones are 0.
float* Floats(const Json* array, int count, float scale)
{
    // At least one element is requested, so an empty array still asks for a block of non-zero
    // size. The caller takes over the block.
    float* values = RUNTIME_CALLOC(float, count > 0 ? count : 1);
    int i = 0;
    // Stops at whichever ends first, the list or count, so a list longer than count is cut off and
    // never written past the block.
    for (const Json* item = array ? array->child : nullptr; item && i < count; item = item->next)
        values[i++] = item->valueFloat * scale;
    return values;
}

// The integer counterpart of Floats, without a scale: missing items are 0, surplus ones are
// ignored, and the caller takes over the block.
int* Ints(const Json* array, int count)
{
    int* values = RUNTIME_CALLOC(int, count > 0 ? count : 1);
    int i = 0;
    for (const Json* item = array ? array->child : nullptr; item && i < count; item = item->next)
        values[i++] = item->valueInt;
    return values;
}

// The time of the last frame of a frame array (0 without frames).
float LastTime(const float* frames, int count, int step) { return count >= step ? frames[count - step] : 0; }

// A block of the runtime's allocator freed when the holder ends.
template <typename T>
struct Temporary {
    // A count of 0 or less still gets one element, so code that clears or passes on items has a
    // block to work with.
    explicit Temporary(int count) : items(RUNTIME_CALLOC(T, count > 0 ? count : 1)) {}
    ~Temporary() { Runtime_Free(items); }
    // A copy would hold the same pointer and free the block a second time, so copying is ruled
    // out.
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    T* items;
};

// --- The reader ---------------------------------------------------------------

class Reader {
public:
    // Both pointers are borrowed; the Reader frees neither. The scale is copied once, so a whole
    // read uses one scale.
    Reader(SkeletonJson* json, SkeletonData* data) : m_json(json), m_data(data), m_scale(json->scale) {}

    // The section readers return false only after the error text has been set, so ReadTree can
    // give up without adding a message of its own.
    bool Skeleton(const Json* skeleton);
    bool Bones(const Json* bones);
    bool Constraints(const Json* constraints);
    bool Slots(const Json* slots);
    bool Skins(const Json* skins);
    bool Events(const Json* events);
    // Returns nothing because a failing animation does not fail the read.
    void Animations(const Json* animations);

private:
    // The result is always false, which lets a caller report and leave in one statement. A null
    // value adds nothing to the message.
    bool Fail(const char* message, const char* value)
    {
        SkeletonJson_SetError(m_json, message, value);
        return false;
    }
    // The same shortcut for functions that return an attachment. The null alone does not mean
    // failure to Skins; the failed flag of ReadAttachment does.
    Attachment* FailAttachment(const char* message, const char* value)
    {
        Fail(message, value);
        return nullptr;
    }
    // The text of a required key, or null after setting the error.
    const char* Required(const Json* object, const char* key)
    {
        const char* text = Json_GetString(object, key, nullptr);
        if (!text) Fail("Missing required key: ", key);
        return text;
    }
    const Json* RequiredItem(const Json* object, const char* key)
    {
        // Checks that the key is present and nothing about its value, so a key with a null value
        // passes here.
        const Json* item = Json_GetItem(object, key);
        if (!item) Fail("Missing required key: ", key);
        return item;
    }

    // A null result has two meanings, told apart by *failed: set for an error that ends the read,
    // clear for an attachment the loader chose to skip.
    Attachment* ReadAttachment(Skin* skin, const Json* entry, const char* entryName, bool* failed);
    // These fill an attachment the loader has already made. On false it may be half filled, and
    // ReadAttachment disposes it.
    bool FillRegion(RegionAttachment* region, const Json* entry, const char* path);
    bool FillMesh(MeshAttachment* mesh, const Json* entry, const char* path);
    bool FillSkinnedMesh(SkinnedMeshAttachment* mesh, const Json* entry, const char* path);

    // This method's name hides the type of the same name inside the class, so the type has to be
    // written ::Animation here. DrawOrderTimeline and EventTimeline need the same.
    bool Animation(const Json* animation);
    // The timeline readers take a null node as an absent section and return true. On false,
    // timelines already added stay in the animation and are disposed with it.
    bool SlotTimelines(::Animation* animation, const Json* slots);
    bool BoneTimelines(::Animation* animation, const Json* bones);
    bool ConstraintTimelines(::Animation* animation, const Json* constraints);
    bool DeformTimelines(::Animation* animation, const Json* ffd);
    bool DrawOrderTimeline(::Animation* animation, const Json* frames);
    bool EventTimeline(::Animation* animation, const Json* frames);
    // The order array must have room for slotsCount ints. Its earlier contents do not matter, as
    // every place is reset first.
    bool DrawOrderFrame(const Json* offsets, int* order);

    // Adds a finished timeline and stretches the duration to its last frame.
    void Add(::Animation* animation, Timeline* timeline, float lastTime)
    {
        // There is no bounds check: Animation must have counted room for every timeline
        // beforehand. From here the animation holds the timeline; until this call, a reader that
        // fails has to dispose it itself.
        animation->timelines[animation->timelinesCount++] = timeline;
        // The duration only grows, so the order of the timelines does not matter: last frames at
        // 1.5 and then 0.8 leave it at 1.5.
        if (lastTime > animation->duration) animation->duration = lastTime;
    }

    // The records read so far by name, as the data's lookups find them (the
    // first of a name): a name is found in one step however many records
    // there are.  The keys are the records' own names.
    using Names = std::unordered_map<std::string_view, int>;
    static int IndexOf(const Names& names, const char* name)
    {
        // A std::string_view must not be built from a null pointer, so a missing name is answered
        // before the lookup.
        if (!name) return -1;
        auto it = names.find(name);
        return it == names.end() ? -1 : it->second;
    }
    BoneData* FindBone(const char* name) const
    {
        // The map's value is the bone's place in the data's array, so the two must be filled
        // together, as Bones does.
        int i = IndexOf(m_bones, name);
        return i < 0 ? nullptr : m_data->bones[i];
    }
    int SlotIndex(const char* name) const { return IndexOf(m_slots, name); }
    // A skin's attachment as Skin_GetAttachment finds it: the last one added
    // under that slot and name.
    Attachment* SkinAttachment(const Skin* skin, int slotIndex, const char* name) const
    {
        // A skin without any stored attachment has no entry in the outer map and is answered with
        // null, like a null name.
        auto entries = m_attachments.find(skin);
        if (!name || entries == m_attachments.end()) return nullptr;
        // The key joins slot index and name, so slot 2 and "hand" give "2:hand". The index
        // contains no colon, so a colon within a name cannot make two different pairs collide.
        auto it = entries->second.find(std::to_string(slotIndex) + ":" + name);
        return it == entries->second.end() ? nullptr : it->second;
    }

    SkeletonJson* m_json;
    SkeletonData* m_data;
    float m_scale;
    // Values are positions in the matching arrays of m_data. The keys only view the names held by
    // its records, so a lookup is valid only while those records exist.
    Names m_bones, m_slots, m_skins, m_events, m_constraints;
    // Mirrors what Skins hands to each skin, for the lookups of DeformTimelines. The pointers are
    // borrowed.
    std::unordered_map<const Skin*, std::unordered_map<std::string, Attachment*>> m_attachments;
};

// The curve of frame index (the gap after it) from its "curve" key: an
// array's first four numbers, or "stepped".  A shorter array, anything
// else, and a curve on the last frame leave the gap linear.
void ReadCurve(CurveTimeline* timeline, int frameIndex, const Json* frame)
{
    const Json* curve = Json_GetItem(frame, "curve");
    // A gap lies between two frames, so the last frame has none. Refusing its index also keeps the
    // setters below within the timeline's gaps.
    if (!curve || frameIndex >= timeline->gapsCount) return;
    if (curve->type == JSON_STRING && std::strcmp(curve->valueString, "stepped") == 0) {
        CurveTimeline_SetStepped(timeline, frameIndex);
    } else if (curve->type == JSON_ARRAY && curve->size >= 4) {
        // The size test guarantees that the three next links followed below exist.
        const Json* c = curve->child;
        // The numbers are two control points in the order x, y, x, y: [0.25, 0, 0.75, 1] means
        // (0.25, 0) and (0.75, 1).
        float cx1 = c->valueFloat, cy1 = c->next->valueFloat;
        float cx2 = c->next->next->valueFloat, cy2 = c->next->next->next->valueFloat;
        CurveTimeline_SetCurve(timeline, frameIndex, cx1, cy1, cx2, cy2);
    }
}

bool Reader::Skeleton(const Json* skeleton)
{
    // The section may be absent, but when it is present both "hash" and "editor" are required.
    // They are checked before anything is stored, so a failure leaves these fields of the data
    // untouched.
    if (!skeleton) return true;
    const char* hash = Required(skeleton, "hash");
    if (!hash) return false;
    const char* editor = Required(skeleton, "editor");
    if (!editor) return false;
    m_data->hash = RUNTIME_COPY_TEXT(hash);
    // The version field takes its text from the "editor" key.
    m_data->version = RUNTIME_COPY_TEXT(editor);
    // Width and height are stored as given; unlike bone positions they are not multiplied by the
    // scale.
    m_data->width = Json_GetFloat(skeleton, "width", 0);
    m_data->height = Json_GetFloat(skeleton, "height", 0);
    return true;
}

// The node must not be null, which ReadTree checks first. A parent is searched among the bones
// read so far, so it has to be listed before its children, and in the finished array every parent
// precedes them.
bool Reader::Bones(const Json* bones)
{
    // Sized for one record per list item. The count grows only as records are stored, so after a
    // failure it covers just the finished ones.
    m_data->bones = RUNTIME_CALLOC(BoneData*, bones->size);
    m_bones.reserve(size_t(bones->size > 0 ? bones->size : 0));
    for (const Json* item = bones->child; item; item = item->next) {
        const char* name = Required(item, "name");
        if (!name) return false;
        BoneData* parent = nullptr;
        // A bone without "parent" has no parent. A parent that is named but not yet read is an
        // error.
        if (const char* parentName = Json_GetString(item, "parent", nullptr)) {
            parent = FindBone(parentName);
            if (!parent) return Fail("Parent bone not found: ", parentName);
        }
        // Created after the last check that can fail, so an early return leaves no bone outside
        // the data's array.
        BoneData* bone = BoneData_Create(name, parent);
        // Length and position are in skeleton units and take the scale; rotation and the scale
        // factors do not. With a scale of 0.5, x 10 becomes 5 and scaleX 2 stays 2.
        bone->length = Json_GetFloat(item, "length", 0) * m_scale;
        bone->x = Json_GetFloat(item, "x", 0) * m_scale;
        bone->y = Json_GetFloat(item, "y", 0) * m_scale;
        bone->rotation = Json_GetFloat(item, "rotation", 0);
        bone->scaleX = Json_GetFloat(item, "scaleX", 1);
        bone->scaleY = Json_GetFloat(item, "scaleY", 1);
        bone->inheritScale = Json_GetInt(item, "inheritScale", 1);
        bone->inheritRotation = Json_GetInt(item, "inheritRotation", 1);
        bone->flipX = Json_GetInt(item, "flipX", 0);
        bone->flipY = Json_GetInt(item, "flipY", 0);
        // Runs before the count is raised, so the value is the place the bone is about to take.
        // emplace keeps an existing entry: a second bone of the same name is stored in the array,
        // but lookups go on finding the first.
        m_bones.emplace(bone->name, m_data->bonesCount);
        m_data->bones[m_data->bonesCount++] = bone;
    }
    return true;
}

// Needs Bones to have run, because both the constrained bones and the target are looked up by
// name.
bool Reader::Constraints(const Json* constraints)
{
    if (!constraints) return true;
    m_data->ikConstraints = RUNTIME_CALLOC(IkConstraintData*, constraints->size);
    for (const Json* item = constraints->child; item; item = item->next) {
        const char* name = Required(item, "name");
        if (!name) return false;
        // The required keys are all checked before the record is made, so an item that lacks one
        // leaves nothing behind.
        const Json* bones = RequiredItem(item, "bones");
        if (!bones) return false;
        const char* targetName = Required(item, "target");
        if (!targetName) return false;
        IkConstraintData* constraint = IkConstraintData_Create(name);
        // Counted into the data at once, so that a failure below frees it.
        m_constraints.emplace(constraint->name, m_data->ikConstraintsCount);
        m_data->ikConstraints[m_data->ikConstraintsCount++] = constraint;
        // bonesCount is raised bone by bone below, so when a lookup fails it covers only the
        // places already filled.
        constraint->bones = RUNTIME_CALLOC(BoneData*, bones->size);
        for (const Json* bone = bones->child; bone; bone = bone->next) {
            BoneData* boneData = FindBone(bone->valueString);
            if (!boneData) return Fail("IK bone not found: ", bone->valueString);
            constraint->bones[constraint->bonesCount++] = boneData;
        }
        constraint->target = FindBone(targetName);
        if (!constraint->target) return Fail("Target bone not found: ", targetName);
        // Reduced to a sign: any non-zero value gives 1, zero gives -1, and a missing key counts
        // as 1.
        constraint->bendDirection = Json_GetInt(item, "bendPositive", 1) ? 1 : -1;
        constraint->mix = Json_GetFloat(item, "mix", 1);
    }
    return true;
}

// A slot's place in this list is the index by which skins, timelines and draw orders refer to it.
bool Reader::Slots(const Json* slots)
{
    if (!slots) return true;
    m_data->slots = RUNTIME_CALLOC(SlotData*, slots->size);
    for (const Json* item = slots->child; item; item = item->next) {
        const char* name = Required(item, "name");
        if (!name) return false;
        const char* boneName = Required(item, "bone");
        if (!boneName) return false;
        BoneData* bone = FindBone(boneName);
        if (!bone) return Fail("Slot bone not found: ", boneName);
        // Made after the bone lookup, the last check that can fail, so a failure leaves no slot
        // outside the data.
        SlotData* slot = SlotData_Create(name, bone);
        // Without the key the slot keeps the colour SlotData_Create gave it. A malformed text does
        // not fail the read but stores -1 in the affected components.
        if (const Json* colour = Json_GetItem(item, "color"))
            ReadColour(colour->valueString, &slot->r, &slot->g, &slot->b, &slot->a);
        if (const Json* attachment = Json_GetItem(item, "attachment"))
            SlotData_SetAttachmentName(slot, attachment->valueString);
        slot->additiveBlending = Json_GetInt(item, "additive", 0);
        m_slots.emplace(slot->name, m_data->slotsCount);
        m_data->slots[m_data->slotsCount++] = slot;
    }
    return true;
}

// Has no required keys and therefore always returns true; the result exists so that ReadAttachment
// can treat all kinds alike.
bool Reader::FillRegion(RegionAttachment* region, const Json* entry, const char* path)
{
    region->path = RUNTIME_COPY_TEXT(path);
    region->x = Json_GetFloat(entry, "x", 0) * m_scale;
    region->y = Json_GetFloat(entry, "y", 0) * m_scale;
    region->scaleX = Json_GetFloat(entry, "scaleX", 1);
    region->scaleY = Json_GetFloat(entry, "scaleY", 1);
    region->rotation = Json_GetFloat(entry, "rotation", 0);
    // The fallback of 32 is scaled as well: with a scale of 0.5 a region without a width is 16
    // wide.
    region->width = Json_GetFloat(entry, "width", 32) * m_scale;
    region->height = Json_GetFloat(entry, "height", 32) * m_scale;
    if (const Json* colour = Json_GetItem(entry, "color"))
        ReadColour(colour->valueString, &region->r, &region->g, &region->b, &region->a);
    // Has to come after the position, scale, rotation and size are set, because the corner offsets
    // are worked out from them.
    RegionAttachment_UpdateOffset(region);
    return true;
}

// The keys meshes and skinned meshes share: triangles, colour, hull, edges
// and size.
template <typename T>
void FillMeshCommon(T* mesh, const Json* entry, const Json* triangles, float scale)
{
    // Counts the entries of the list, which are vertex indices, so two triangles give 6.
    mesh->trianglesCount = triangles->size;
    mesh->triangles = Ints(triangles, triangles->size);
    if (const Json* colour = Json_GetItem(entry, "color"))
        ReadColour(colour->valueString, &mesh->r, &mesh->g, &mesh->b, &mesh->a);
    mesh->hullLength = Json_GetInt(entry, "hull", 0);
    // Without "edges" both the count and the pointer stay as the loader made them.
    if (const Json* edges = Json_GetItem(entry, "edges")) {
        mesh->edgesCount = edges->size;
        mesh->edges = Ints(edges, edges->size);
    }
    mesh->width = Json_GetFloat(entry, "width", 32) * scale;
    mesh->height = Json_GetFloat(entry, "height", 32) * scale;
}

bool Reader::FillMesh(MeshAttachment* mesh, const Json* entry, const char* path)
{
    mesh->path = RUNTIME_COPY_TEXT(path);
    // Each key is looked up only if the one before it was found. The error then names the first
    // missing key, where a further lookup would have replaced the text.
    const Json* vertices = RequiredItem(entry, "vertices");
    const Json* triangles = vertices ? RequiredItem(entry, "triangles") : nullptr;
    const Json* uvs = triangles ? RequiredItem(entry, "uvs") : nullptr;
    if (!uvs) return false;
    // Counts floats, not points: four corners given as x, y pairs make 8.
    mesh->verticesCount = vertices->size;
    mesh->vertices = Floats(vertices, vertices->size, m_scale);
    // One texture coordinate per vertex value: "uvs" shorter than
    // "vertices" leaves the rest 0 rather than reading past them.
    mesh->regionUVs = Floats(uvs, vertices->size, 1);
    // Works from the region coordinates and the vertex count, so both have to be in place by now.
    MeshAttachment_UpdateUVs(mesh);
    FillMeshCommon(mesh, entry, triangles, m_scale);
    return true;
}

bool Reader::FillSkinnedMesh(SkinnedMeshAttachment* mesh, const Json* entry, const char* path)
{
    mesh->path = RUNTIME_COPY_TEXT(path);
    const Json* uvs = RequiredItem(entry, "uvs");
    const Json* vertices = uvs ? RequiredItem(entry, "vertices") : nullptr;
    const Json* triangles = vertices ? RequiredItem(entry, "triangles") : nullptr;
    if (!triangles) return false;
    mesh->uvsCount = uvs->size;
    mesh->regionUVs = Floats(uvs, uvs->size, 1);

    // Each vertex: a bone count n, then n groups (bone index, x, y, weight).
    int n = vertices->size;
    // Copied into a flat block because the passes below jump ahead by index, which the linked list
    // does not allow. The holder frees it on the failing return too.
    Temporary<float> values(n);
    int k = 0;
    for (const Json* item = vertices->child; item && k < n; item = item->next) values.items[k++] = item->valueFloat;
    int64_t bonesCount = 0, weightsCount = 0;
    // The first pass checks the layout and adds up the sizes, so the second can fill exactly sized
    // blocks without checks. For [2, 0, 5, 6, 0.75, 1, 7, 8, 0.25] n is 9 and the count 2; (9 - 0
    // - 1) / 4 = 2 lets it pass, and i moves straight to 9. A count of 3 would be refused.
    for (int i = 0; i < n;) {
        int count = Real_TruncInt32(values.items[i]);
        // A count that is negative or runs past the list is not a vertex.
        if (count < 0 || count > (n - i - 1) / 4) return Fail("Invalid skinned mesh vertices: ", mesh->name);
        // One int for the count itself plus one per bone index, so the example above needs 3 ints.
        // Its weights take three floats per bone, 6 in all.
        bonesCount += count + 1;
        weightsCount += 3 * count;
        i += 1 + 4 * count;
    }
    mesh->bonesCount = int(bonesCount);
    mesh->weightsCount = int(weightsCount);
    mesh->bones = RUNTIME_CALLOC(int, bonesCount > 0 ? bonesCount : 1);
    mesh->weights = RUNTIME_CALLOC(float, weightsCount > 0 ? weightsCount : 1);
    int b = 0, w = 0;
    // Repeats the walk of the first pass and relies on its checks. A vertex with a count of 0
    // stores just that 0 and no weights.
    for (int i = 0; i < n;) {
        int count = Real_TruncInt32(values.items[i++]);
        mesh->bones[b++] = count;
        // One round per group of four. At a scale of 1 the example ends as bones {2, 0, 1} and
        // weights {5, 6, 0.75, 7, 8, 0.25}.
        for (int end = i + count * 4; i < end; i += 4) {
            mesh->bones[b++] = Real_TruncInt32(values.items[i]);
            // x and y are positions and take the scale; the weight is a proportion and does not.
            mesh->weights[w++] = values.items[i + 1] * m_scale;
            mesh->weights[w++] = values.items[i + 2] * m_scale;
            mesh->weights[w++] = values.items[i + 3];
        }
    }
    FillMeshCommon(mesh, entry, triangles, m_scale);
    SkinnedMeshAttachment_UpdateUVs(mesh);
    return true;
}

// The attachment of one skin entry; null with *failed clear when the loader
// skips it.
Attachment* Reader::ReadAttachment(Skin* skin, const Json* entry, const char* entryName, bool* failed)
{
    *failed = true;
    // The failed flag starts out set, so every early return below counts as an error unless it
    // clears the flag. The name falls back to the entry's key and the path to the name: an entry
    // "hand" with the name "left/hand" and no path uses "left/hand" for both, yet Skins still
    // files it under "hand".
    const char* name = Json_GetString(entry, "name", entryName);
    if (!name) return FailAttachment("Missing required key: ", "name");
    const char* path = Json_GetString(entry, "path", name);
    if (!path) return FailAttachment("Missing required key: ", "path");
    // An entry without a type is a region. A null text is caught by the tests below and reported
    // as an unknown type.
    const char* typeName = Json_GetString(entry, "type", "region");
    int type;
    if (typeName && std::strcmp(typeName, "region") == 0) type = ATTACHMENT_REGION;
    else if (typeName && std::strcmp(typeName, "boundingbox") == 0) type = ATTACHMENT_BOUNDING_BOX;
    else if (typeName && std::strcmp(typeName, "mesh") == 0) type = ATTACHMENT_MESH;
    else if (typeName && std::strcmp(typeName, "skinnedmesh") == 0) type = ATTACHMENT_SKINNED_MESH;
    else return FailAttachment("Unknown attachment type: ", typeName);

    AttachmentLoader* loader = m_json->attachmentLoader;
    Attachment* attachment = AttachmentLoader_NewAttachment(loader, skin, type, name, path);
    if (!attachment) {
        // A loader that returns nothing has failed only if it left an error text. Without one the
        // entry is skipped and the read goes on.
        if (loader->error1) return FailAttachment(loader->error1, loader->error2);
        *failed = false;
        return nullptr;
    }
    bool filled = true;
    // Goes by the type of the object the loader made, not the one asked for, since the casts below
    // depend on it.
    switch (attachment->type) {
    case ATTACHMENT_REGION: filled = FillRegion(static_cast<RegionAttachment*>(attachment), entry, path); break;
    case ATTACHMENT_BOUNDING_BOX: {
        auto* box = static_cast<BoundingBoxAttachment*>(attachment);
        const Json* vertices = RequiredItem(entry, "vertices");
        filled = vertices != nullptr;
        if (filled) {
            // Counts floats, two for each corner of the polygon.
            box->verticesCount = vertices->size;
            box->vertices = Floats(vertices, vertices->size, m_scale);
        }
        break;
    }
    case ATTACHMENT_MESH: filled = FillMesh(static_cast<MeshAttachment*>(attachment), entry, path); break;
    case ATTACHMENT_SKINNED_MESH:
        filled = FillSkinnedMesh(static_cast<SkinnedMeshAttachment*>(attachment), entry, path);
        break;
    default: break;
    }
    if (!filled) {
        // The attachment is not in any skin yet, so nobody else would free it. The failed flag is
        // still set from the start.
        Attachment_Dispose(attachment);
        return nullptr;
    }
    *failed = false;
    return attachment;
}

// Needs Slots to have run, because entries are filed under slot indices. Any entry that fails ends
// the whole read, not just its skin.
bool Reader::Skins(const Json* skins)
{
    if (!skins) return true;
    m_data->skins = RUNTIME_CALLOC(Skin*, skins->size);
    for (const Json* skinMap = skins->child; skinMap; skinMap = skinMap->next) {
        // Skins, events and animations are named by their members' names;
        // the elements of an array in their place have none and are passed
        // over.
        if (!skinMap->name) continue;
        Skin* skin = Skin_Create(skinMap->name);
        m_skins.emplace(skin->name, m_data->skinsCount);
        // The skin is counted into the data before its attachments are read, so a failure further
        // down frees it along with the data.
        m_data->skins[m_data->skinsCount++] = skin;
        // The default skin is also an ordinary element of the skins array; this is a second
        // pointer to it, not a second skin.
        if (std::strcmp(skinMap->name, "default") == 0) m_data->defaultSkin = skin;
        for (const Json* slotMap = skinMap->child; slotMap; slotMap = slotMap->next) {
            // A slot name that matches no slot stores its entries under -1.
            int slotIndex = SlotIndex(slotMap->name);
            for (const Json* entry = slotMap->child; entry; entry = entry->next) {
                bool failed;
                Attachment* attachment = ReadAttachment(skin, entry, entry->name, &failed);
                if (failed) return false;
                // The loader skipped this entry, so neither the skin nor the map gets anything for
                // it.
                if (!attachment) continue;
                Skin_AddAttachment(skin, slotIndex, entry->name, attachment);
                // Replaces an earlier entry of the same slot and name, so the last one wins here,
                // whereas in the name maps filled with emplace the first one does.
                m_attachments[skin].insert_or_assign(std::to_string(slotIndex) + ":" + entry->name, attachment);
            }
        }
    }
    return true;
}

bool Reader::Events(const Json* events)
{
    if (!events) return true;
    m_data->events = RUNTIME_CALLOC(EventData*, events->size);
    for (const Json* item = events->child; item; item = item->next) {
        if (!item->name) continue;
        EventData* event = EventData_Create(item->name);
        // These three values are the fallbacks that EventTimeline uses when a frame leaves a key
        // out.
        event->intValue = Json_GetInt(item, "int", 0);
        event->floatValue = Json_GetFloat(item, "float", 0);
        event->stringValue = RUNTIME_COPY_TEXT(Json_GetString(item, "string", nullptr));
        m_events.emplace(event->name, m_data->eventsCount);
        m_data->events[m_data->eventsCount++] = event;
    }
    return true;
}

// --- Animations ---------------------------------------------------------------

bool Reader::SlotTimelines(::Animation* animation, const Json* slots)
{
    for (const Json* slotMap = slots ? slots->child : nullptr; slotMap; slotMap = slotMap->next) {
        int slotIndex = SlotIndex(slotMap->name);
        // Stricter than Skins: a timeline has to drive an existing slot, so an unknown name fails
        // the animation.
        if (slotIndex < 0) return Fail("Slot not found: ", slotMap->name);
        for (const Json* timelineMap = slotMap->child; timelineMap; timelineMap = timelineMap->next) {
            const char* type = timelineMap->name;
            int frames = timelineMap->size;
            if (type && std::strcmp(type, "color") == 0) {
                ColorTimeline* timeline = ColorTimeline_Create(frames);
                timeline->slotIndex = slotIndex;
                int i = 0;
                for (const Json* frame = timelineMap->child; frame; frame = frame->next, ++i) {
                    const char* text = Required(frame, "color");
                    if (!text) {
                        // The timeline has not been added to the animation yet, so it has to be
                        // disposed here.
                        Timeline_Dispose(timeline);
                        return false;
                    }
                    float r, g, b, a;
                    ReadColour(text, &r, &g, &b, &a);
                    ColorTimeline_SetFrame(timeline, i, Json_GetFloat(frame, "time", 0), r, g, b, a);
                    ReadCurve(timeline, i, frame);
                }
                // A colour frame takes five floats, the time and four components. With two frames
                // framesCount is 10, and the last time is at index 10 - 5 = 5.
                Add(animation, timeline, LastTime(timeline->frames, timeline->framesCount, 5));
            } else if (type && std::strcmp(type, "attachment") == 0) {
                AttachmentTimeline* timeline = AttachmentTimeline_Create(frames);
                timeline->slotIndex = slotIndex;
                int i = 0;
                for (const Json* frame = timelineMap->child; frame; frame = frame->next, ++i) {
                    // Only the key has to be present. Its value may be null, which stands for
                    // showing no attachment from that time on.
                    const Json* name = RequiredItem(frame, "name");
                    if (!name) {
                        Timeline_Dispose(timeline);
                        return false;
                    }
                    AttachmentTimeline_SetFrame(timeline, i, Json_GetFloat(frame, "time", 0), name->valueString);
                }
                // The frames array holds nothing but times here, hence the step of 1.
                Add(animation, timeline, LastTime(timeline->frames, timeline->framesCount, 1));
            } else {
                return Fail("Invalid timeline type for a slot: ", type);
            }
        }
    }
    return true;
}

// Follows the pattern of SlotTimelines: an unknown bone or kind of timeline fails the animation.
bool Reader::BoneTimelines(::Animation* animation, const Json* bones)
{
    for (const Json* boneMap = bones ? bones->child : nullptr; boneMap; boneMap = boneMap->next) {
        int boneIndex = IndexOf(m_bones, boneMap->name);
        if (boneIndex < 0) return Fail("Bone not found: ", boneMap->name);
        for (const Json* timelineMap = boneMap->child; timelineMap; timelineMap = timelineMap->next) {
            // An empty text in place of a missing name keeps the comparisons below off a null
            // pointer; it matches no kind and ends in the error.
            const char* type = timelineMap->name ? timelineMap->name : "";
            int frames = timelineMap->size;
            bool rotate = std::strcmp(type, "rotate") == 0;
            bool translate = std::strcmp(type, "translate") == 0;
            bool scale = std::strcmp(type, "scale") == 0;
            bool flipX = std::strcmp(type, "flipX") == 0;
            bool flipY = std::strcmp(type, "flipY") == 0;
            if (rotate) {
                RotateTimeline* timeline = RotateTimeline_Create(frames);
                timeline->boneIndex = boneIndex;
                int i = 0;
                for (const Json* frame = timelineMap->child; frame; frame = frame->next, ++i) {
                    RotateTimeline_SetFrame(timeline, i, Json_GetFloat(frame, "time", 0),
                                            Json_GetFloat(frame, "angle", 0));
                    ReadCurve(timeline, i, frame);
                }
                Add(animation, timeline, LastTime(timeline->frames, timeline->framesCount, 2));
            } else if (translate || scale) {
                // Both kinds store time, x and y per frame, so they share one base type, one frame
                // setter and the step of 3.
                BaseTimeline* timeline = translate ? TranslateTimeline_Create(frames) : ScaleTimeline_Create(frames);
                timeline->boneIndex = boneIndex;
                // A translation is a distance and takes the skeleton's scale, while a scale factor
                // must stay as it is. With a scale of 0.5, x 10 becomes 5 for a translation and
                // stays 10 for a scaling.
                float factor = translate ? m_scale : 1;
                int i = 0;
                for (const Json* frame = timelineMap->child; frame; frame = frame->next, ++i) {
                    TranslateTimeline_SetFrame(timeline, i, Json_GetFloat(frame, "time", 0),
                                               Json_GetFloat(frame, "x", 0) * factor,
                                               Json_GetFloat(frame, "y", 0) * factor);
                    ReadCurve(timeline, i, frame);
                }
                Add(animation, timeline, LastTime(timeline->frames, timeline->framesCount, 3));
            } else if (flipX || flipY) {
                // The second argument picks the axis, and the same flag picks the key read from
                // each frame, "x" or "y". Flips read no curve.
                FlipTimeline* timeline = FlipTimeline_Create(frames, flipX);
                timeline->boneIndex = boneIndex;
                int i = 0;
                for (const Json* frame = timelineMap->child; frame; frame = frame->next, ++i)
                    FlipTimeline_SetFrame(timeline, i, Json_GetFloat(frame, "time", 0),
                                          Json_GetInt(frame, flipX ? "x" : "y", 0));
                Add(animation, timeline, LastTime(timeline->frames, timeline->framesCount, 2));
            } else {
                return Fail("Invalid timeline type for a bone: ", timelineMap->name);
            }
        }
    }
    return true;
}

bool Reader::ConstraintTimelines(::Animation* animation, const Json* constraints)
{
    for (const Json* map = constraints ? constraints->child : nullptr; map; map = map->next) {
        // A name that matches no constraint keys constraint 0; a skeleton
        // without constraints has nothing such a timeline could key.
        if (m_data->ikConstraintsCount == 0) return Fail("IK constraint not found: ", map->name);
        const int named = IndexOf(m_constraints, map->name);
        const int index = named < 0 ? 0 : named;
        IkConstraintTimeline* timeline = IkConstraintTimeline_Create(map->size);
        // For this kind of timeline the boneIndex field holds the index of an IK constraint, not
        // of a bone.
        timeline->boneIndex = index;
        int i = 0;
        for (const Json* frame = map->child; frame; frame = frame->next, ++i) {
            // A frame without "mix" counts as 0, whereas the constraint itself falls back to 1.
            // The bend direction is reduced to 1 or -1 as in Constraints.
            IkConstraintTimeline_SetFrame(timeline, i, Json_GetFloat(frame, "time", 0), Json_GetFloat(frame, "mix", 0),
                                          Json_GetInt(frame, "bendPositive", 1) ? 1 : -1);
            ReadCurve(timeline, i, frame);
        }
        Add(animation, timeline, LastTime(timeline->frames, timeline->framesCount, 3));
    }
    return true;
}

// Needs Skins to have run: the attachment to deform is looked up by skin, slot and name, and its
// type decides how many values a frame holds.
bool Reader::DeformTimelines(::Animation* animation, const Json* ffd)
{
    for (const Json* skinMap = ffd ? ffd->child : nullptr; skinMap; skinMap = skinMap->next) {
        const int skinIndex = IndexOf(m_skins, skinMap->name);
        Skin* skin = skinIndex < 0 ? nullptr : m_data->skins[skinIndex];
        for (const Json* slotMap = skinMap->child; slotMap; slotMap = slotMap->next) {
            int slotIndex = SlotIndex(slotMap->name);
            for (const Json* timelineMap = slotMap->child; timelineMap; timelineMap = timelineMap->next) {
                // An unknown skin holds no attachment either.
                Attachment* attachment =
                    skin && timelineMap->name ? SkinAttachment(skin, slotIndex, timelineMap->name) : nullptr;
                if (!attachment) return Fail("Attachment not found: ", timelineMap->name);
                int count = 0;
                const float* setup = nullptr;
                if (attachment->type == ATTACHMENT_SKINNED_MESH) {
                    // A skinned mesh keeps x, y and weight per bone influence, and only x and y
                    // can be deformed: a weightsCount of 6 gives 6 / 3 * 2 = 4 values. setup stays
                    // null, so its frames hold plain offsets.
                    count = static_cast<SkinnedMeshAttachment*>(attachment)->weightsCount / 3 * 2;
                } else if (attachment->type == ATTACHMENT_MESH) {
                    auto* mesh = static_cast<MeshAttachment*>(attachment);
                    count = mesh->verticesCount;
                    // For a plain mesh the setup vertices are added to the offsets below, so its
                    // frames hold complete positions. Other attachment types keep a count of 0.
                    setup = mesh->vertices;
                }
                FfdTimeline* timeline = FfdTimeline_Create(timelineMap->size, count);
                timeline->slotIndex = slotIndex;
                timeline->attachment = attachment;
                Temporary<float> values(count);
                int i = 0;
                for (const Json* frame = timelineMap->child; frame; frame = frame->next, ++i) {
                    // One block serves all frames of the timeline, so it is cleared each time;
                    // otherwise positions this frame does not mention would keep the previous
                    // frame's values.
                    std::memset(values.items, 0, sizeof(float) * size_t(count > 0 ? count : 1));
                    if (const Json* vertices = Json_GetItem(frame, "vertices")) {
                        // Values are placed from "offset" on; those outside
                        // the attachment's vertices are left out.
                        int v = Json_GetInt(frame, "offset", 0);
                        // v also advances over values that are left out, so the later ones keep
                        // their places. With offset 2 two values land at 2 and 3; with offset -1
                        // the first is dropped and the second lands at 0.
                        for (const Json* value = vertices->child; value; value = value->next, ++v)
                            if (v >= 0 && v < count) values.items[v] = value->valueFloat * m_scale;
                        // The setup vertices were already scaled by FillMesh and the offsets were
                        // scaled just above, so both are in the same units.
                        if (setup)
                            for (int k = 0; k < count; ++k) values.items[k] += setup[k];
                    } else if (setup && count > 0) {
                        // A frame without "vertices" means the setup shape. For a skinned mesh the
                        // cleared zeros already say that.
                        std::memcpy(values.items, setup, sizeof(float) * size_t(count));
                    }
                    FfdTimeline_SetFrame(timeline, i, Json_GetFloat(frame, "time", 0), values.items);
                    ReadCurve(timeline, i, frame);
                }
                Add(animation, timeline, LastTime(timeline->frames, timeline->framesCount, 1));
            }
        }
    }
    return true;
}

// The order of one draw-order frame from its offsets: the slots named move
// by their offsets, the others keep their relative order in the places
// left.  Offsets must name slots in slot order and move each to a place
// among the slots that no other offset took.
bool Reader::DrawOrderFrame(const Json* offsets, int* order)
{
    // Example with four slots, where slot 1 has offset 2: slot 0 goes to unchanged, slot 1 to
    // place 1 + 2 = 3, and slots 2 and 3 to unchanged. Filling the free places from the end puts 3
    // at place 2, 2 at place 1 and 0 at place 0, which makes the order {0, 2, 3, 1}.
    int slots = m_data->slotsCount;
    Temporary<int> unchanged(slots);
    int unchangedCount = 0, next = 0;
    // -1 marks a free place. It cannot be mistaken for a slot, as slot indices start at 0.
    for (int k = 0; k < slots; ++k) order[k] = -1;
    for (const Json* offset = offsets->child; offset; offset = offset->next) {
        const char* slotName = Json_GetString(offset, "slot", nullptr);
        int slotIndex = SlotIndex(slotName);
        if (slotIndex < 0) return Fail("Slot not found: ", slotName);
        // next is the first slot not yet dealt with. This test keeps the loop below from running
        // past its goal, and it also refuses a slot named twice, since next is already one beyond
        // it.
        if (slotIndex < next) return Fail("Draw order offsets out of slot order: ", slotName);
        while (next != slotIndex) unchanged.items[unchangedCount++] = next++;
        // Added in 64 bits so that an extreme offset cannot overflow before the range check.
        int64_t place = int64_t(next) + Json_GetInt(offset, "offset", 0);
        // The range is tested before order is read at that place.
        if (place < 0 || place >= slots || order[place] != -1)
            return Fail("Invalid draw order offset for slot: ", slotName);
        order[place] = next++;
    }
    while (next < slots) unchanged.items[unchangedCount++] = next++;
    // Every slot is by now either placed or in unchanged, so the free places and the remaining
    // slots are equal in number, and each slot is used exactly once.
    for (int k = slots - 1; k >= 0; --k)
        if (order[k] == -1) order[k] = unchanged.items[--unchangedCount];
    return true;
}

bool Reader::DrawOrderTimeline(::Animation* animation, const Json* frames)
{
    if (!frames) return true;
    ::DrawOrderTimeline* timeline = DrawOrderTimeline_Create(frames->size, m_data->slotsCount);
    Temporary<int> order(m_data->slotsCount);
    int i = 0;
    for (const Json* frame = frames->child; frame; frame = frame->next, ++i) {
        const Json* offsets = Json_GetItem(frame, "offsets");
        // The error text is already set by DrawOrderFrame; what is left to do is dispose the
        // timeline, which has not been added yet.
        if (offsets && !DrawOrderFrame(offsets, order.items)) {
            Timeline_Dispose(timeline);
            return false;
        }
        // A frame without "offsets" passes null, which stands for the setup order.
        DrawOrderTimeline_SetFrame(timeline, i, Json_GetFloat(frame, "time", 0), offsets ? order.items : nullptr);
    }
    Add(animation, timeline, LastTime(timeline->frames, timeline->framesCount, 1));
    return true;
}

bool Reader::EventTimeline(::Animation* animation, const Json* frames)
{
    if (!frames) return true;
    ::EventTimeline* timeline = EventTimeline_Create(frames->size);
    int i = 0;
    for (const Json* frame = frames->child; frame; frame = frame->next, ++i) {
        const char* name = Json_GetString(frame, "name", nullptr);
        const int eventIndex = IndexOf(m_events, name);
        EventData* eventData = eventIndex < 0 ? nullptr : m_data->events[eventIndex];
        // Also reached when the frame has no "name" at all, because IndexOf answers a null name
        // with -1.
        if (!eventData) {
            Timeline_Dispose(timeline);
            return Fail("Event not found: ", name);
        }
        Event* event = Event_Create(eventData);
        // A key missing from the frame takes the value from the event's definition: if that has
        // int 5, a frame without "int" fires with 5.
        event->intValue = Json_GetInt(frame, "int", eventData->intValue);
        event->floatValue = Json_GetFloat(frame, "float", eventData->floatValue);
        event->stringValue = RUNTIME_COPY_TEXT(Json_GetString(frame, "string", eventData->stringValue));
        EventTimeline_SetFrame(timeline, i, Json_GetFloat(frame, "time", 0), event);
    }
    Add(animation, timeline, LastTime(timeline->frames, timeline->framesCount, 1));
    return true;
}

// Members of the members of object: how many timelines a map of maps holds.
int GrandChildren(const Json* object)
{
    int count = 0;
    // A null object counts as 0, so absent sections need no test by the caller.
    for (const Json* item = object ? object->child : nullptr; item; item = item->next) count += item->size;
    return count;
}

bool Reader::Animation(const Json* map)
{
    const Json* slots = Json_GetItem(map, "slots");
    const Json* bones = Json_GetItem(map, "bones");
    const Json* ik = Json_GetItem(map, "ik");
    const Json* ffd = Json_GetItem(map, "ffd");
    const Json* drawOrder = Json_GetItem(map, "drawOrder");
    const Json* events = Json_GetItem(map, "events");
    // Add does not check for room, so this must cover every timeline the readers can create. A
    // slot with two timelines, another with one and a draw order need 2 + 1 + 1 = 4. A new kind of
    // timeline has to be counted here too.
    int capacity = GrandChildren(slots) + GrandChildren(bones) + (ik ? ik->size : 0) + (drawOrder ? 1 : 0) +
                   (events ? 1 : 0);
    // Deform timelines sit one level deeper, under skin, slot and attachment, so they are counted
    // skin by skin.
    for (const Json* skin = ffd ? ffd->child : nullptr; skin; skin = skin->next) capacity += GrandChildren(skin);

    ::Animation* animation = Animation_Create(map->name, capacity);
    // Add uses the count as the next free place, so it has to start at 0 whatever Animation_Create
    // left in it.
    animation->timelinesCount = 0;
    m_data->animations[m_data->animationsCount++] = animation;
    // Stops at the first section that fails, so the error text kept is that section's.
    bool read = SlotTimelines(animation, slots) && BoneTimelines(animation, bones) &&
                ConstraintTimelines(animation, ik) && DeformTimelines(animation, ffd) &&
                DrawOrderTimeline(animation, drawOrder) && EventTimeline(animation, events);
    if (!read) {
        // The failing animation alone is dropped.
        Animation_Dispose(animation);
        // The failing animation is the last one stored, so lowering the count removes exactly that
        // one and frees its place for the next.
        m_data->animations[--m_data->animationsCount] = nullptr;
    }
    return read;
}

void Reader::Animations(const Json* animations)
{
    if (!animations) return;
    m_data->animations = RUNTIME_CALLOC(::Animation*, animations->size);
    // The result is ignored on purpose, so later animations are still read. The error text of a
    // dropped one remains set, which means an error can be present although the read returned
    // data.
    for (const Json* map = animations->child; map; map = map->next)
        if (map->name) Animation(map);
}

SkeletonData* ReadTree(SkeletonJson* self, const Json* root)
{
    SkeletonData* data = SkeletonData_Create();
    Reader reader(self, data);
    const Json* bones = Json_GetItem(root, "bones");
    // The skeleton section is read before missing bones are reported, so its error comes first
    // when both are at fault.
    bool read = reader.Skeleton(Json_GetItem(root, "skeleton"));
    if (read && !bones) {
        SkeletonJson_SetError(self, "Missing required key: ", "bones");
        read = false;
    }
    // The chain fixes the order the lookups need: constraints and slots search bones, and skins
    // search slots. It ends at the first failure.
    read = read && reader.Bones(bones) && reader.Constraints(Json_GetItem(root, "ik")) &&
           reader.Slots(Json_GetItem(root, "slots")) && reader.Skins(Json_GetItem(root, "skins")) &&
           reader.Events(Json_GetItem(root, "events"));
    if (!read) {
        // Frees whatever was read so far. It relies on the readers raising each count only for
        // records they have stored.
        SkeletonData_Dispose(data);
        return nullptr;
    }
    reader.Animations(Json_GetItem(root, "animations"));
    return data;
}

}  // namespace

SkeletonJson* SkeletonJson_Create(AttachmentLoader* attachmentLoader)
{
    SkeletonJson* self = RUNTIME_NEW(SkeletonJson);
    self->scale = 1;
    // The loader remains the caller's, unless ownsLoader is set as SkeletonJson_CreateWithAtlas
    // does.
    self->attachmentLoader = attachmentLoader;
    return self;
}

SkeletonJson* SkeletonJson_CreateWithAtlas(Atlas* atlas)
{
    SkeletonJson* self = SkeletonJson_Create(AtlasAttachmentLoader_Create(atlas));
    // The loader was made just above and the caller holds no pointer to it, so
    // SkeletonJson_Dispose has to free it.
    self->ownsLoader = 1;
    return self;
}

void SkeletonJson_Dispose(SkeletonJson* self)
{
    if (!self) return;
    // Has to come before the struct itself is freed, since the loader is reached through it.
    if (self->ownsLoader) AttachmentLoader_Dispose(self->attachmentLoader);
    Runtime_Free(self->error);
    Runtime_Free(self);
}

// Replaces any earlier text, so the last error reported is the one kept. A null message counts as
// empty and a null value adds nothing.
void SkeletonJson_SetError(SkeletonJson* self, const char* message, const char* value)
{
    std::string text = message ? message : "";
    if (value) text += value;
    if (text.size() > kMaxErrorLength) text.resize(kMaxErrorLength);
    RUNTIME_REPLACE_TEXT(self->error, text.c_str());
}

SkeletonData* SkeletonJson_ReadSkeletonDataLength(SkeletonJson* self, const char* text, int length)
{
    Runtime_Free(self->error);
    // Cleared at once, because SkeletonJson_SetError and SkeletonJson_Dispose would otherwise work
    // on the freed text.
    self->error = nullptr;
    Json* root = Json_CreateWithLength(text, length);
    if (!root) {
        // The text from where the parse failed, never past the text's end.
        std::string from;
        if (const char* position = Json_GetError()) {
            // The excerpt is bounded by the given length, and a negative length counts as 0.
            const char* end = text + (length > 0 ? length : 0);
            for (const char* p = position; p < end && *p && from.size() < kMaxErrorLength; ++p) from += *p;
        }
        SkeletonJson_SetError(self, "Invalid skeleton JSON: ", from.c_str());
        return nullptr;
    }
    SkeletonData* data = ReadTree(self, root);
    // The tree goes away whether or not the read succeeded, so any text the data is to keep must
    // have been copied, as RUNTIME_COPY_TEXT does.
    Json_Dispose(root);
    return data;
}

SkeletonData* SkeletonJson_ReadSkeletonData(SkeletonJson* self, const char* text)
{
    size_t length = text ? std::strlen(text) : 0;
    // The length parameter is an int, so a longer text is cut at its largest value rather than
    // wrapping to a negative one. A null text is passed on with length 0.
    return SkeletonJson_ReadSkeletonDataLength(self, text, length > 0x7FFFFFFF ? 0x7FFFFFFF : int(length));
}

SkeletonData* SkeletonJson_ReadSkeletonDataFile(SkeletonJson* self, const char* path)
{
    int length = 0;
    char* bytes = Util_ReadFile(path, &length);
    // No parse has started here, so SkeletonJson_SetError replaces whatever error an earlier read
    // left.
    if (!bytes) {
        SkeletonJson_SetError(self, "Unable to read skeleton file: ", path);
        return nullptr;
    }
    SkeletonData* data = SkeletonJson_ReadSkeletonDataLength(self, bytes, length);
    // The bytes are no longer needed once the read has returned, including its error text, which
    // holds a copy of the excerpt.
    Runtime_Free(bytes);
    return data;
}
