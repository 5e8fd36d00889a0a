// The skeleton reader: every section of the format, the errors that fail a
// read, the errors that drop one animation, and malformed input.

#include <string>
#include <vector>

#include "Files/Skeleton/Animation.h"
#include "Files/Skeleton/Atlas.h"
#include "Files/Skeleton/AttachmentLoader.h"
#include "Files/Skeleton/SkeletonJson.h"
#include "skeleton_test_support.h"

using namespace SkeletonTest;

namespace {

// This tolerance covers UVs and corner offsets that are computed from region sizes in floats.
constexpr float kTolerance = 1e-4f;

// An atlas of four regions on one 64 x 64 page.
const char kAtlas[] = "p.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                      "head\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n  index: -1\n"
                      "body\n  rotate: false\n  xy: 16, 0\n  size: 16, 32\n  orig: 16, 32\n  offset: 0, 0\n  index: -1\n"
                      "cloth\n  rotate: false\n  xy: 32, 0\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n  index: -1\n"
                      "hand\n  rotate: false\n  xy: 0, 32\n  size: 8, 8\n  orig: 8, 8\n  offset: 0, 0\n  index: -1\n";

// Bones root > hip > leg, four slots, a default skin with a region, a
// mesh, a skinned mesh and a bounding box, and one event.
const char kSkeleton[] = R"({
  "skeleton": {"hash": "h1", "editor": "2.1.27", "width": 120, "height": 240},
  "bones": [
    {"name": "root"},
    {"name": "hip", "parent": "root", "length": 20, "x": 1, "Y": 2, "rotation": 90, "scaleX": 2, "scaleY": 3,
     "inheritScale": 0, "inheritRotation": 0, "flipX": 1},
    {"name": "leg", "parent": "hip"}
  ],
  "ik": [{"name": "reach", "bones": ["hip", "leg"], "target": "root", "bendPositive": false, "mix": 0.5}],
  "slots": [
    {"name": "s0", "bone": "root", "color": "ff800040", "attachment": "head", "additive": true},
    {"name": "s1", "bone": "hip", "attachment": null},
    {"name": "s2", "bone": "leg", "color": "ff80"},
    {"name": "s3", "bone": "leg", "color": "ffzz8000"}
  ],
  "skins": {
    "default": {
      "s0": {"head": {"x": 3, "width": 16, "height": 16}, "box": {"type": "boundingbox", "vertices": [0, 0, 4, 0, 4, 4]}},
      "s1": {"cape": {"type": "mesh", "path": "cloth", "vertices": [0, 0, 8, 0, 8, 8, 0, 8],
                      "uvs": [0, 0, 1, 0, 1, 1, 0, 1], "triangles": [0, 1, 2, 2, 3, 0], "hull": 4, "edges": [0, 2]}},
      "s2": {"arm": {"name": "armName", "type": "skinnedmesh", "path": "hand",
                     "vertices": [2, 0, 10, 20, 0.25, 1, 30, 40, 0.75, 1, 2, 5, 6, 1],
                     "uvs": [0, 0, 1, 1], "triangles": [0, 1, 0]}},
      "ghost": {"head": {}}
    },
    "Default": {"s0": {"head": {"x": 9}}}
  },
  "events": {"hit": {"int": 7, "float": 1.5, "string": "ouch"}, "step": {}},
  "animations": {
    "walk": {
      "slots": {"s0": {"color": [{"time": 0, "color": "ffffffff", "curve": [0.25, 0, 0.75, 1]}, {"time": 0.5, "color": "00000000"}],
                       "attachment": [{"time": 0.25, "name": "box"}, {"time": 0.75, "name": null}]}},
      "bones": {"hip": {"rotate": [{"time": 0, "angle": 10, "curve": "stepped"}, {"time": 1, "angle": 20}],
                        "translate": [{"time": 0, "x": 1, "y": 2}],
                        "scale": [{"time": 0.2, "y": 2}],
                        "flipX": [{"time": 0.1, "x": 1}], "flipY": [{"time": 0.3, "y": 1}]}},
      "ik": {"reach": [{"time": 0.4, "mix": 0.25, "bendPositive": false}]},
      "ffd": {"default": {"s1": {"cape": [{"time": 0}, {"time": 1.25, "offset": 2, "vertices": [1, 2]}]}}},
      "drawOrder": [{"time": 0.5, "offsets": [{"slot": "s1", "offset": 2}]}, {"time": 1.5}],
      "events": [{"time": 0.6, "name": "hit"}, {"time": 0.7, "name": "hit", "int": 1, "float": 2, "string": "x"}]
    },
    "idle": {}
  }
})";

// The fixture builds one atlas and a reader over it. Read frees the previous result first, so the
// fixture owns at most one SkeletonData at a time, and TearDown frees the data, then the reader,
// then the atlas.
class Reader : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Subtracting 1 from sizeof drops the string's terminating NUL from the length given to
        // the atlas parser.
        atlas = Atlas_Create(kAtlas, int(sizeof kAtlas - 1), "", nullptr);
        ASSERT_NE(atlas, nullptr);
        json = SkeletonJson_CreateWithAtlas(atlas);
    }
    void TearDown() override
    {
        // This also runs when no read succeeded, and then it receives null.
        SkeletonData_Dispose(data);
        SkeletonJson_Dispose(json);
        Atlas_Dispose(atlas);
    }
    SkeletonData* Read(const std::string& text)
    {
        // The previous data is freed before the new read, so a failed read leaves data null
        // instead of stale.
        SkeletonData_Dispose(data);
        data = SkeletonJson_ReadSkeletonData(json, text.c_str());
        return data;
    }
    // A reader with no error reports an empty string.
    std::string Error() const { return json->error ? json->error : ""; }
    // The reference skeleton with one piece of text replaced.
    static std::string With(const std::string& from, const std::string& to)
    {
        std::string text = kSkeleton;
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }
    // This returns the first timeline of the given type in the named animation. It returns null
    // when either the animation or the type is absent.
    Timeline* FindTimeline(const char* animation, int type)
    {
        Animation* found = SkeletonData_FindAnimation(data, animation);
        for (int i = 0; found && i < found->timelinesCount; ++i)
            if (found->timelines[i]->type == type) return found->timelines[i];
        return nullptr;
    }

    Atlas* atlas = nullptr;
    SkeletonJson* json = nullptr;
    SkeletonData* data = nullptr;
};

// Copying into vectors lets gtest compare and print whole arrays in one check.
std::vector<int> IntList(const int* values, int count) { return std::vector<int>(values, values + count); }
std::vector<float> FloatList(const float* values, int count) { return std::vector<float>(values, values + count); }

}  // namespace

TEST_F(Reader, ReadsBonesConstraintsSlotsAndEvents)
{
    ASSERT_NE(Read(kSkeleton), nullptr) << Error();
    // A successful read leaves no error text.
    EXPECT_EQ(json->error, nullptr);
    EXPECT_STREQ(data->hash, "h1");
    EXPECT_STREQ(data->version, "2.1.27");
    EXPECT_EQ(data->width, 120);

    ASSERT_EQ(data->bonesCount, 3);
    const BoneData* hip = data->bones[1];
    // A bone's parent is found by name among the bones read before it.
    EXPECT_EQ(hip->parent, data->bones[0]);
    EXPECT_EQ(hip->length, 20);
    EXPECT_EQ(hip->x, 1);
    EXPECT_EQ(hip->y, 2);  // "Y": keys ignore letter case
    EXPECT_EQ(hip->rotation, 90);
    EXPECT_EQ(hip->scaleX, 2);
    EXPECT_EQ(hip->inheritScale, 0);
    EXPECT_EQ(hip->inheritRotation, 0);
    EXPECT_EQ(hip->flipX, 1);
    const BoneData* leg = data->bones[2];
    // leg sets no scale or inherit flags, so it gets the defaults of scale 1 and inheritScale 1.
    EXPECT_EQ(leg->scaleY, 1);
    EXPECT_EQ(leg->inheritScale, 1);

    ASSERT_EQ(data->ikConstraintsCount, 1);
    const IkConstraintData* ik = data->ikConstraints[0];
    ASSERT_EQ(ik->bonesCount, 2);
    EXPECT_EQ(ik->bones[1], leg);
    EXPECT_EQ(ik->target, data->bones[0]);
    // "bendPositive": false is stored as a bend direction of -1.
    EXPECT_EQ(ik->bendDirection, -1);
    EXPECT_EQ(ik->mix, 0.5f);

    ASSERT_EQ(data->slotsCount, 4);
    const SlotData* s0 = data->slots[0];
    // "ff800040" splits into pairs: ff is 1, 80 is 128/255, 00 is 0 and 40 is 64/255.
    EXPECT_FLOAT_EQ(s0->r, 1);
    EXPECT_FLOAT_EQ(s0->g, 128.0f / 255);
    EXPECT_FLOAT_EQ(s0->b, 0);
    EXPECT_FLOAT_EQ(s0->a, 64.0f / 255);
    EXPECT_STREQ(s0->attachmentName, "head");
    // "additive": true sets the additive blending flag to 1.
    EXPECT_EQ(s0->additiveBlending, 1);
    EXPECT_EQ(data->slots[1]->attachmentName, nullptr);  // null: no setup attachment
    EXPECT_EQ(data->slots[1]->r, 1);                     // no colour: white
    // Six digits: every component -1; a pair that is not hexadecimal: -1.
    EXPECT_EQ(data->slots[2]->r, -1);
    EXPECT_EQ(data->slots[2]->a, -1);
    // In "ffzz8000" only the bad pair zz becomes -1. The pair 80 after it still reads as 128/255.
    EXPECT_EQ(data->slots[3]->g, -1);
    EXPECT_FLOAT_EQ(data->slots[3]->b, 128.0f / 255);

    ASSERT_EQ(data->eventsCount, 2);
    EXPECT_STREQ(data->events[0]->name, "hit");
    EXPECT_EQ(data->events[0]->intValue, 7);
    EXPECT_EQ(data->events[0]->floatValue, 1.5f);
    EXPECT_STREQ(data->events[0]->stringValue, "ouch");
    // "step" gives no string, so stringValue stays null.
    EXPECT_EQ(data->events[1]->stringValue, nullptr);
}

TEST_F(Reader, ReadsSkinsAndEveryAttachmentKind)
{
    ASSERT_NE(Read(kSkeleton), nullptr) << Error();
    // There are two skins, "default" and "Default", because the match on the name "default" is
    // exact.
    ASSERT_EQ(data->skinsCount, 2);
    Skin* skin = data->defaultSkin;
    ASSERT_EQ(skin, data->skins[0]);  // "Default" is an ordinary skin

    auto* head = static_cast<RegionAttachment*>(Skin_GetAttachment(skin, 0, "head"));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->type, ATTACHMENT_REGION);
    EXPECT_STREQ(head->path, "head");  // no "path": the name
    EXPECT_EQ(head->x, 3);
    EXPECT_EQ(head->regionWidth, 16);
    // The bottom-left corner offset is x minus half the width: 3 - 16 / 2 = -5.
    EXPECT_NEAR(head->offset[REGION_BLX], 3 - 8, kTolerance);

    auto* box = static_cast<BoundingBoxAttachment*>(Skin_GetAttachment(skin, 0, "box"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(FloatList(box->vertices, box->verticesCount), (std::vector<float>{0, 0, 4, 0, 4, 4}));

    auto* cape = static_cast<MeshAttachment*>(Skin_GetAttachment(skin, 1, "cape"));
    ASSERT_NE(cape, nullptr);
    EXPECT_STREQ(cape->path, "cloth");
    // Eight floats make four x, y vertices.
    EXPECT_EQ(cape->verticesCount, 8);
    EXPECT_EQ(IntList(cape->triangles, cape->trianglesCount), (std::vector<int>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(cape->hullLength, 4);
    EXPECT_EQ(IntList(cape->edges, cape->edgesCount), (std::vector<int>{0, 2}));
    // The mesh's width comes from the 32-pixel "cloth" region.
    EXPECT_EQ(cape->width, 32);
    // The region "cloth" covers u 0.5..1 of the page.
    EXPECT_NEAR(cape->uvs[2], 1, kTolerance);
    // "cloth" starts at x 32 on the 64-pixel page, so a mesh u of 0 maps to 0.5 and a u of 1 maps
    // to 1.
    EXPECT_NEAR(cape->uvs[0], 0.5f, kTolerance);

    // Stored under the entry's name, named by its "name".
    auto* arm = static_cast<SkinnedMeshAttachment*>(Skin_GetAttachment(skin, 2, "arm"));
    ASSERT_NE(arm, nullptr);
    EXPECT_STREQ(arm->name, "armName");
    // Each vertex starts with a bone count followed by that many groups of bone, x, y and weight.
    // bones keeps the counts and indices 2, 0, 1, 1, 2, and weights keeps the x, y, weight
    // triples.
    EXPECT_EQ(IntList(arm->bones, arm->bonesCount), (std::vector<int>{2, 0, 1, 1, 2}));
    EXPECT_EQ(FloatList(arm->weights, arm->weightsCount),
              (std::vector<float>{10, 20, 0.25f, 30, 40, 0.75f, 5, 6, 1}));
    // The UV count follows the length of the "uvs" array.
    EXPECT_EQ(arm->uvsCount, 4);

    // A slot name that matches no slot keeps its entries under -1.
    EXPECT_NE(Skin_GetAttachment(skin, -1, "head"), nullptr);
    auto* other = static_cast<RegionAttachment*>(Skin_GetAttachment(data->skins[1], 0, "head"));
    ASSERT_NE(other, nullptr);
    // The "Default" skin holds its own "head", with x 9.
    EXPECT_EQ(other->x, 9);
}

TEST_F(Reader, ReadsAnimationsWithEveryTimelineKind)
{
    ASSERT_NE(Read(kSkeleton), nullptr) << Error();
    // An animation with no timelines, "idle", is still kept, with a duration of 0.
    ASSERT_EQ(data->animationsCount, 2);
    Animation* walk = data->animations[0];
    EXPECT_STREQ(walk->name, "walk");
    EXPECT_EQ(walk->timelinesCount, 11);
    EXPECT_FLOAT_EQ(walk->duration, 1.5f);  // the draw-order frame at 1.5
    EXPECT_EQ(data->animations[1]->timelinesCount, 0);
    EXPECT_EQ(data->animations[1]->duration, 0);

    // Slot timelines first, in order, then bones, constraints, deformation,
    // draw order and events.
    const int order[] = {TIMELINE_COLOR, TIMELINE_ATTACHMENT, TIMELINE_ROTATE, TIMELINE_TRANSLATE, TIMELINE_SCALE,
                         TIMELINE_FLIPX, TIMELINE_FLIPY, TIMELINE_IKCONSTRAINT, TIMELINE_FFD, TIMELINE_DRAWORDER,
                         TIMELINE_EVENT};
    // The loop checks all 11 types in the expected order.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(walk->timelines[i]->type, order[i]) << i;

    auto* colour = static_cast<ColorTimeline*>(walk->timelines[0]);
    // An array "curve" makes the first gap a Bezier curve.
    EXPECT_EQ(colour->curves[0], CURVE_BEZIER);
    auto* attachment = static_cast<AttachmentTimeline*>(walk->timelines[1]);
    EXPECT_STREQ(attachment->attachmentNames[0], "box");
    // A null name on a key becomes a null entry, which empties the slot at that time.
    EXPECT_EQ(attachment->attachmentNames[1], nullptr);
    auto* rotate = static_cast<RotateTimeline*>(walk->timelines[2]);
    // The timeline refers to hip by its index, 1.
    EXPECT_EQ(rotate->boneIndex, 1);
    EXPECT_EQ(rotate->curves[0], CURVE_STEPPED);
    // The frames are flat pairs of time and angle.
    EXPECT_EQ(FloatList(rotate->frames, rotate->framesCount), (std::vector<float>{0, 10, 1, 20}));
    // A scale frame without "x" scales x to 0.
    auto* scale = static_cast<ScaleTimeline*>(walk->timelines[4]);
    EXPECT_EQ(FloatList(scale->frames, scale->framesCount), (std::vector<float>{0.2f, 0, 2}));
    auto* ik = static_cast<IkConstraintTimeline*>(walk->timelines[7]);
    // The frames are triples of time, mix and bend direction, where false becomes -1.
    EXPECT_EQ(FloatList(ik->frames, ik->framesCount), (std::vector<float>{0.4f, 0.25f, -1}));

    // Deformation: a frame without "vertices" is the mesh's own; "vertices"
    // with "offset" 2 are added to the setup vertices from entry 2 on.
    auto* ffd = static_cast<FfdTimeline*>(walk->timelines[8]);
    EXPECT_EQ(ffd->attachment, Skin_GetAttachment(data->defaultSkin, 1, "cape"));
    EXPECT_EQ(ffd->slotIndex, 1);
    ASSERT_EQ(ffd->frameVerticesCount, 8);
    EXPECT_EQ(FloatList(ffd->frameVertices[0], 8), (std::vector<float>{0, 0, 8, 0, 8, 8, 0, 8}));
    // "vertices" [1, 2] with offset 2 are added to entries 2 and 3: 8 + 1 = 9 and 0 + 2 = 2.
    EXPECT_EQ(FloatList(ffd->frameVertices[1], 8), (std::vector<float>{0, 0, 9, 2, 8, 8, 0, 8}));

    // Four slots, slot 1 moved by 2: 0, 2, 3, 1; a frame without offsets:
    // the setup order.
    auto* drawOrder = static_cast<DrawOrderTimeline*>(walk->timelines[9]);
    ASSERT_NE(drawOrder->drawOrders[0], nullptr);
    // slot 1 moves from index 1 to 1 + 2 = 3, and the remaining slots fill the free indices in
    // order.
    EXPECT_EQ(IntList(drawOrder->drawOrders[0], 4), (std::vector<int>{0, 2, 3, 1}));
    EXPECT_EQ(drawOrder->drawOrders[1], nullptr);

    auto* events = static_cast<EventTimeline*>(walk->timelines[10]);
    EXPECT_EQ(events->events[0]->intValue, 7);  // the event's own values
    EXPECT_STREQ(events->events[0]->stringValue, "ouch");
    EXPECT_EQ(events->events[1]->intValue, 1);
    EXPECT_EQ(events->events[1]->floatValue, 2);
    EXPECT_STREQ(events->events[1]->stringValue, "x");
}

// Each malformed input must make the read return null with an exact message, and it must leave no
// allocation alive apart from the error texts.
TEST_F(Reader, ReadFailuresLeaveNothingBehind)
{
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"{\"bones\": [", "Invalid skeleton JSON: "},
        {"[1, 2 x", "Invalid skeleton JSON: x"},
        {"{\"slots\": []}", "Missing required key: bones"},
        {With("{\"name\": \"root\"},", "{\"name\": \"root\"}, {\"name\": \"early\", \"parent\": \"leg\"},"),
         "Parent bone not found: leg"},
        {With("\"bones\": [\"hip\", \"leg\"]", "\"bones\": [\"hip\", \"toe\"]"), "IK bone not found: toe"},
        {With("\"target\": \"root\"", "\"target\": \"sky\""), "Target bone not found: sky"},
        {With("\"bone\": \"hip\"", "\"bone\": \"neck\""), "Slot bone not found: neck"},
        {With("\"type\": \"boundingbox\"", "\"type\": \"Region\""), "Unknown attachment type: Region"},
        {With("\"path\": \"hand\"", "\"path\": \"foot\""), "Region not found: foot"},
        {With("{\"name\": \"leg\", \"parent\": \"hip\"}", "{\"parent\": \"hip\"}"), "Missing required key: name"},
        {With("\"skeleton\": {\"hash\": \"h1\", ", "\"skeleton\": {"), "Missing required key: hash"},
        {With("\"type\": \"boundingbox\", \"vertices\": [0, 0, 4, 0, 4, 4]", "\"type\": \"boundingbox\""),
         "Missing required key: vertices"},
        {With("[2, 0, 10, 20, 0.25, 1, 30, 40, 0.75, 1, 2, 5, 6, 1]", "[2, 0, 10, 20, 0.25, 1, 30]"),
         "Invalid skinned mesh vertices: armName"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.error);
        // The counter tracks allocations made from here on. The reader's error text is freed and
        // the loader is deinitialised before the count must reach zero.
        AllocationCounter counter;
        EXPECT_EQ(Read(k.text), nullptr);
        EXPECT_EQ(Error(), k.error);
        // Besides the error texts of the reader and the loader, nothing.
        Runtime_Free(json->error);
        json->error = nullptr;
        // Deinit releases the loader's own state, including its error text, without freeing the
        // loader itself.
        AttachmentLoader_Deinit(json->attachmentLoader);
        EXPECT_EQ(AllocationCounter::Live(), 0);
    }
}

TEST_F(Reader, AFailingAnimationAloneIsDropped)
{
    struct Case {
        std::string from, to, error;
    };
    // Each case breaks only "walk". The read still succeeds with the error text set, "walk" is
    // dropped and "idle" stays.
    const Case cases[] = {
        {"\"slots\": {\"s0\"", "\"slots\": {\"s9\"", "Slot not found: s9"},
        {"\"attachment\": [{\"time\": 0.25", "\"blink\": [{\"time\": 0.25", "Invalid timeline type for a slot: blink"},
        {"\"bones\": {\"hip\"", "\"bones\": {\"tail\"", "Bone not found: tail"},
        {"\"flipY\": [", "\"shear\": [", "Invalid timeline type for a bone: shear"},
        {"\"ffd\": {\"default\": {\"s1\": {\"cape\"", "\"ffd\": {\"default\": {\"s1\": {\"coat\"",
         "Attachment not found: coat"},
        // An unknown skin holds no attachment.
        {"\"ffd\": {\"default\"", "\"ffd\": {\"summer\"", "Attachment not found: cape"},
        {"{\"time\": 0.6, \"name\": \"hit\"}", "{\"time\": 0.6, \"name\": \"miss\"}", "Event not found: miss"},
        {"\"offsets\": [{\"slot\": \"s1\"", "\"offsets\": [{\"slot\": \"s7\"", "Slot not found: s7"},
        {"\"offsets\": [{\"slot\": \"s1\", \"offset\": 2}]", "\"offsets\": [{\"slot\": \"s1\", \"offset\": 3}]",
         "Invalid draw order offset for slot: s1"},
        {"\"offsets\": [{\"slot\": \"s1\", \"offset\": 2}]",
         "\"offsets\": [{\"slot\": \"s1\", \"offset\": 1}, {\"slot\": \"s2\", \"offset\": 0}]",
         "Invalid draw order offset for slot: s2"},
        {"\"offsets\": [{\"slot\": \"s1\", \"offset\": 2}]",
         "\"offsets\": [{\"slot\": \"s2\", \"offset\": 0}, {\"slot\": \"s1\", \"offset\": 0}]",
         "Draw order offsets out of slot order: s1"},
        {"{\"time\": 0.5, \"color\": \"00000000\"}", "{\"time\": 0.5}", "Missing required key: color"},
        {"{\"time\": 0.75, \"name\": null}", "{\"time\": 0.75}", "Missing required key: name"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.error);
        ASSERT_NE(Read(With(k.from, k.to)), nullptr) << Error();
        EXPECT_EQ(Error(), k.error);
        ASSERT_EQ(data->animationsCount, 1);
        EXPECT_STREQ(data->animations[0]->name, "idle");
        // Dropping an animation leaves the rest of the skeleton, such as the three bones, in
        // place.
        EXPECT_EQ(data->bonesCount, 3);
    }
}

TEST_F(Reader, MalformedAnimationValuesAreClippedOrRefused)
{
    // A short curve array leaves the gap linear.
    ASSERT_NE(Read(With("\"curve\": [0.25, 0, 0.75, 1]", "\"curve\": [0.25]")), nullptr) << Error();
    EXPECT_EQ(static_cast<ColorTimeline*>(FindTimeline("walk", TIMELINE_COLOR))->curves[0], CURVE_LINEAR);

    // Deformation values past the vertex count, or before it, are left out.
    ASSERT_NE(Read(With("\"offset\": 2, \"vertices\": [1, 2]", "\"offset\": 7, \"vertices\": [1, 2, 3]")), nullptr);
    auto* ffd = static_cast<FfdTimeline*>(FindTimeline("walk", TIMELINE_FFD));
    EXPECT_EQ(FloatList(ffd->frameVertices[1], 8), (std::vector<float>{0, 0, 8, 0, 8, 8, 0, 9}));
    // With offset -1, index -1 is skipped and entry 0 gets 0 + 2 = 2.
    ASSERT_NE(Read(With("\"offset\": 2, \"vertices\": [1, 2]", "\"offset\": -1, \"vertices\": [1, 2]")), nullptr);
    ffd = static_cast<FfdTimeline*>(FindTimeline("walk", TIMELINE_FFD));
    EXPECT_EQ(FloatList(ffd->frameVertices[1], 8), (std::vector<float>{2, 0, 8, 0, 8, 8, 0, 8}));

    // Mesh "uvs" shorter than "vertices": the rest read as 0.
    ASSERT_NE(Read(With("\"uvs\": [0, 0, 1, 0, 1, 1, 0, 1]", "\"uvs\": [1, 1]")), nullptr) << Error();
    auto* cape = static_cast<MeshAttachment*>(Skin_GetAttachment(data->defaultSkin, 1, "cape"));
    // Only the given pair 1, 1 is kept, and the other six UV values are 0.
    EXPECT_EQ(FloatList(cape->regionUVs, 8), (std::vector<float>{1, 1, 0, 0, 0, 0, 0, 0}));

    // A constraint timeline in a skeleton without constraints.
    std::string noConstraints = With(
        "\"ik\": [{\"name\": \"reach\", \"bones\": [\"hip\", \"leg\"], \"target\": \"root\", \"bendPositive\": false, "
        "\"mix\": 0.5}],",
        "");
    ASSERT_NE(Read(noConstraints), nullptr) << Error();
    // The animation that names "reach" is dropped and "idle" remains.
    EXPECT_EQ(Error(), "IK constraint not found: reach");
    EXPECT_EQ(data->animationsCount, 1);
    // With constraints, an unknown name keys constraint 0.
    ASSERT_NE(Read(With("\"ik\": {\"reach\"", "\"ik\": {\"grab\"")), nullptr);
    // boneIndex holds the constraint index on this timeline, and an unknown name falls back to 0.
    EXPECT_EQ(static_cast<IkConstraintTimeline*>(FindTimeline("walk", TIMELINE_IKCONSTRAINT))->boneIndex, 0);
}

TEST_F(Reader, ErrorsAreCutAt255Characters)
{
    // A 16-character prefix plus 400 characters is cut to 255 characters.
    SkeletonJson_SetError(json, "Bone not found: ", std::string(400, 'b').c_str());
    EXPECT_EQ(Error().size(), 255u);
    EXPECT_EQ(Error().substr(0, 16), "Bone not found: ");
    // A null suffix leaves only the prefix.
    SkeletonJson_SetError(json, "plain", nullptr);
    EXPECT_EQ(Error(), "plain");
    // The invalid-JSON message carries the text from where parsing stopped.
    EXPECT_EQ(Read("{\"bones\": [" + std::string(500, '!')), nullptr);
    EXPECT_EQ(Error().size(), 255u);
    // The 500 "!" characters from where parsing stopped fill the message until it reaches 255
    // characters.
    EXPECT_EQ(Error().substr(0, 24), "Invalid skeleton JSON: !");
}

TEST_F(Reader, FilesAreReadWithinTheirBytes)
{
    TempDir dir;
    std::string path = dir.Write("hero.json", kSkeleton);
    data = SkeletonJson_ReadSkeletonDataFile(json, path.c_str());
    ASSERT_NE(data, nullptr) << Error();
    EXPECT_EQ(data->bonesCount, 3);

    // A file cut short is not read past its end.
    std::string cut(kSkeleton, 40);
    path = dir.Write("cut.json", cut);
    SkeletonData_Dispose(data);
    data = SkeletonJson_ReadSkeletonDataFile(json, path.c_str());
    EXPECT_EQ(data, nullptr);
    // A cut file gives the same empty-remainder message as truncated text.
    EXPECT_EQ(Error(), "Invalid skeleton JSON: ");

    std::string missing = dir.Path() + "/none.json";
    EXPECT_EQ(SkeletonJson_ReadSkeletonDataFile(json, missing.c_str()), nullptr);
    // The message ends with the path that could not be read.
    EXPECT_EQ(Error(), "Unable to read skeleton file: " + missing);

    // Text running on after the skeleton (as in a sprite record) is not read.
    std::string text = std::string(kSkeleton) + "p.png\nsize: 64,64";
    // The length form reads only the JSON object and ignores the atlas text after it.
    data = SkeletonJson_ReadSkeletonDataLength(json, text.data(), int(text.size()));
    EXPECT_NE(data, nullptr) << Error();
}

// A reader over a loader supplied by the caller does not own that loader. The caller frees it
// after the reader, and nothing may stay allocated.
TEST(SkeletonReader, AReaderOverAGivenLoaderLeavesItAlone)
{
    AllocationCounter counter;
    // The loader has no atlas. That works here because the only attachment is a bounding box,
    // which needs no region.
    AtlasAttachmentLoader* loader = AtlasAttachmentLoader_Create(nullptr);
    SkeletonJson* json = SkeletonJson_Create(loader);
    EXPECT_EQ(json->scale, 1);
    EXPECT_EQ(json->ownsLoader, 0);
    // Bounding boxes need no atlas; the scale applies to lengths.
    json->scale = 2;
    SkeletonData* data = SkeletonJson_ReadSkeletonData(
        json, R"({"bones": [{"name": "r", "x": 3, "length": 4}], "slots": [{"name": "s", "bone": "r"}],
                  "skins": {"default": {"s": {"b": {"type": "boundingbox", "vertices": [1, 2]}}}},
                  "animations": {"a": {"bones": {"r": {"translate": [{"x": 5}], "scale": [{"x": 5}]}}}}})");
    ASSERT_NE(data, nullptr) << json->error;
    EXPECT_EQ(data->bones[0]->x, 6);
    EXPECT_EQ(data->bones[0]->length, 8);
    auto* box = static_cast<BoundingBoxAttachment*>(Skin_GetAttachment(data->defaultSkin, 0, "b"));
    EXPECT_EQ(box->vertices[1], 4);
    Animation* animation = data->animations[0];
    EXPECT_EQ(static_cast<TranslateTimeline*>(animation->timelines[0])->frames[1], 10);
    EXPECT_EQ(static_cast<ScaleTimeline*>(animation->timelines[1])->frames[1], 5);
    SkeletonData_Dispose(data);
    SkeletonJson_Dispose(json);
    // The reader does not own the loader, so the test frees it and only after the reader.
    AttachmentLoader_Dispose(loader);
    EXPECT_EQ(AllocationCounter::Live(), 0);
}
