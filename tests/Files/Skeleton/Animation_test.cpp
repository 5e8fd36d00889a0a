// Animations and timelines: curves, the interpolated kinds, the key kinds
// with their wrap rules, draw order, deformation and events.

#include <cmath>
#include <vector>

#include "Files/Skeleton/Animation.h"
#include "skeleton_test_support.h"

using namespace SkeletonTest;

namespace {

constexpr float kTolerance = 1e-4f;

// A skeleton of two bones ("root", "arm" at 10, 0) and two slots on them,
// with a default skin holding attachments "a" and "b" for slot 0.
class Timelines : public SkeletonFixture {
protected:
    void SetUp() override
    {
        SkeletonFixture::SetUp();
        AddBone(data, "root");
        BoneData* arm = AddBone(data, "arm", "root", 10, 0, 30);
        arm->scaleX = 2;
        arm->scaleY = 3;
        AddSlot(data, "s0", "root");
        AddSlot(data, "s1", "arm");
        Skin* skin = AddSkin(data, "default");
        a = AddBox(skin, 0, "a", {0, 0, 1, 0, 1, 1});
        b = AddBox(skin, 0, "b", {0, 0, 2, 0, 2, 2});
        Make();
    }
    void TearDown() override
    {
        for (Timeline* timeline : owned) Timeline_Dispose(timeline);
        FiredEvents_Deinit(&fired);
        for (EventData* eventData : eventDatas) EventData_Dispose(eventData);
        SkeletonFixture::TearDown();
    }
    template <typename T>
    T* Own(T* timeline)
    {
        owned.push_back(timeline);
        return timeline;
    }
    void Apply(const Timeline* timeline, float lastTime, float time, float alpha = 1)
    {
        Timeline_Apply(timeline, skeleton, lastTime, time, &fired, alpha);
    }
    // An event timeline with one event per key time, named by its index.
    EventTimeline* Events(std::initializer_list<float> times)
    {
        EventTimeline* timeline = Own(EventTimeline_Create(int(times.size())));
        int i = 0;
        for (float time : times) {
            EventData* eventData = EventData_Create(std::to_string(i).c_str());
            eventDatas.push_back(eventData);
            EventTimeline_SetFrame(timeline, i++, time, Event_Create(eventData));
        }
        return timeline;
    }
    std::vector<std::string> FiredNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < fired.count; ++i) names.push_back(fired.events[i]->data->name);
        fired.count = 0;
        return names;
    }
    Bone* Arm() { return skeleton->bones[1]; }

    std::vector<Timeline*> owned;
    std::vector<EventData*> eventDatas;
    FiredEvents fired{};
    BoundingBoxAttachment* a = nullptr;
    BoundingBoxAttachment* b = nullptr;
};

// The cubic from (0, 0) to (1, 1) with control points (x1, y1), (x2, y2).
float Cubic(float t, float p1, float p2) { return 3 * (1 - t) * (1 - t) * t * p1 + 3 * (1 - t) * t * t * p2 + t * t * t; }

}  // namespace

TEST_F(Timelines, BezierGapsAreSampledAtNinePointsAndEased)
{
    RotateTimeline* timeline = Own(RotateTimeline_Create(3));
    ASSERT_EQ(timeline->gapsCount, 2);
    CurveTimeline_SetCurve(timeline, 1, 0.25f, 0.1f, 0.6f, 0.9f);
    const float* curve = timeline->curves + CURVE_GAP_SIZE;
    EXPECT_EQ(curve[0], CURVE_BEZIER);
    for (int k = 1; k <= 9; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(curve[2 * k - 1], Cubic(0.1f * float(k), 0.25f, 0.6f), kTolerance);
        EXPECT_NEAR(curve[2 * k], Cubic(0.1f * float(k), 0.1f, 0.9f), kTolerance);
    }
    // Gap 0 stays linear; stepped gives 0; a Bezier goes through its points,
    // straight between them, and from the ninth point to (1, 1).
    EXPECT_FLOAT_EQ(CurveTimeline_GetCurvePercent(timeline, 0, 0.3f), 0.3f);
    const float x3 = curve[5], y3 = curve[6], x9 = curve[17], y9 = curve[18];
    EXPECT_NEAR(CurveTimeline_GetCurvePercent(timeline, 1, x3), y3, kTolerance);
    EXPECT_NEAR(CurveTimeline_GetCurvePercent(timeline, 1, curve[1] / 2), curve[2] / 2, kTolerance);
    EXPECT_NEAR(CurveTimeline_GetCurvePercent(timeline, 1, (x9 + 1) / 2), (y9 + 1) / 2, kTolerance);
    EXPECT_NEAR(CurveTimeline_GetCurvePercent(timeline, 1, 1), 1, kTolerance);
    CurveTimeline_SetStepped(timeline, 1);
    EXPECT_EQ(CurveTimeline_GetCurvePercent(timeline, 1, 0.7f), 0);
    CurveTimeline_SetLinear(timeline, 1);
    EXPECT_FLOAT_EQ(CurveTimeline_GetCurvePercent(timeline, 1, 0.7f), 0.7f);
    // Gaps outside the timeline are ignored, not written.
    CurveTimeline_SetCurve(timeline, 2, 1, 1, 1, 1);
    CurveTimeline_SetStepped(timeline, -1);
    EXPECT_FLOAT_EQ(CurveTimeline_GetCurvePercent(timeline, 5, 0.4f), 0.4f);
}

TEST_F(Timelines, RotationTakesTheShortWayAndIsRelativeToTheSetupPose)
{
    RotateTimeline* timeline = Own(RotateTimeline_Create(2));
    timeline->boneIndex = 1;
    RotateTimeline_SetFrame(timeline, 0, 0, 350);
    RotateTimeline_SetFrame(timeline, 1, 1, 10);
    struct Case {
        float time, rotation;
    };
    // Setup rotation 30: 350 -> 10 passes through 360 (20 degrees), not 180.
    const Case cases[] = {{-0.5f, 30}, {0, 20}, {0.25f, 25}, {0.5f, 30}, {0.75f, 35}, {1, 40}, {5, 40}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.time);
        Arm()->rotation = 30;
        Apply(timeline, -1, k.time);
        float rotation = Arm()->rotation;
        while (rotation > 180) rotation -= 360;
        EXPECT_NEAR(rotation, k.rotation, 1e-3f);
    }
    // Mixed halfway from 30 toward 40.
    Arm()->rotation = 30;
    Apply(timeline, -1, 1, 0.5f);
    EXPECT_NEAR(Arm()->rotation, 35, 1e-3f);
}

TEST_F(Timelines, AHugeKeyedAngleStillEnds)
{
    RotateTimeline* timeline = Own(RotateTimeline_Create(2));
    timeline->boneIndex = 0;
    RotateTimeline_SetFrame(timeline, 0, 0, 1e30f);
    RotateTimeline_SetFrame(timeline, 1, 1, -1e30f);
    Apply(timeline, -1, 0.5f);
    Apply(timeline, -1, 2);
    EXPECT_FALSE(std::fabs(skeleton->root->rotation) > 360);
}

TEST_F(Timelines, TranslateAddsToAndScaleMultipliesTheSetupValues)
{
    TranslateTimeline* translate = Own(TranslateTimeline_Create(2));
    translate->boneIndex = 1;
    TranslateTimeline_SetFrame(translate, 0, 1, 0, 0);
    TranslateTimeline_SetFrame(translate, 1, 3, 4, -8);
    ScaleTimeline* scale = Own(ScaleTimeline_Create(2));
    scale->boneIndex = 1;
    ScaleTimeline_SetFrame(scale, 0, 1, 1, 1);
    ScaleTimeline_SetFrame(scale, 1, 3, 2, 0.5f);

    Apply(translate, -1, 0.5f);  // before the first key: untouched
    Apply(scale, -1, 0.5f);
    EXPECT_EQ(Arm()->x, 10);
    EXPECT_EQ(Arm()->scaleX, 2);

    Apply(translate, -1, 2);
    Apply(scale, -1, 2);
    EXPECT_NEAR(Arm()->x, 12, kTolerance);
    EXPECT_NEAR(Arm()->y, -4, kTolerance);
    EXPECT_NEAR(Arm()->scaleX, 2 * 1.5f, kTolerance);
    EXPECT_NEAR(Arm()->scaleY, 3 * 0.75f, kTolerance);

    // Mixing moves a share of the way from the current value.
    Apply(translate, -1, 9, 0.5f);
    EXPECT_NEAR(Arm()->x, 12 + (14 - 12) * 0.5f, kTolerance);

    // A stepped gap holds the earlier key until the next.
    CurveTimeline_SetStepped(translate, 0);
    Apply(translate, -1, 2.9f);
    EXPECT_NEAR(Arm()->x, 10, kTolerance);
    EXPECT_NEAR(Arm()->y, 0, kTolerance);
}

TEST_F(Timelines, ColourIsSetOrMixedAndConstraintsTakeMixAndBend)
{
    ColorTimeline* colour = Own(ColorTimeline_Create(2));
    colour->slotIndex = 1;
    ColorTimeline_SetFrame(colour, 0, 0, 0, 0, 0, 0);
    ColorTimeline_SetFrame(colour, 1, 1, 1, 0.5f, 0.25f, 1);
    Slot* slot = skeleton->slots[1];
    Apply(colour, -1, 0.5f);
    EXPECT_NEAR(slot->r, 0.5f, kTolerance);
    EXPECT_NEAR(slot->g, 0.25f, kTolerance);
    EXPECT_NEAR(slot->a, 0.5f, kTolerance);
    slot->r = 0;
    Apply(colour, -1, 1, 0.25f);
    EXPECT_NEAR(slot->r, 0.25f, kTolerance);

    Drop();
    AddBone(data, "hand", "arm");
    AddIk(data, "reach", {"arm"}, "hand");
    Make();
    IkConstraintTimeline* ik = Own(IkConstraintTimeline_Create(2));
    IkConstraintTimeline_SetFrame(ik, 0, 0, 0, -1);
    IkConstraintTimeline_SetFrame(ik, 1, 1, 1, 1);
    IkConstraint* constraint = skeleton->ikConstraints[0];
    Apply(ik, -1, 0.25f);
    EXPECT_NEAR(constraint->mix, 0.25f, kTolerance);
    EXPECT_EQ(constraint->bendDirection, -1);  // the earlier key's bend while between keys
    Apply(ik, -1, 1);
    EXPECT_EQ(constraint->bendDirection, 1);
    // An index outside the skeleton's constraints keys nothing.
    ik->boneIndex = 3;
    constraint->mix = 0.5f;
    Apply(ik, -1, 1);
    EXPECT_EQ(constraint->mix, 0.5f);
}

TEST_F(Timelines, AttachmentKeysApplyOnceAndFinishAWrappedLoop)
{
    AttachmentTimeline* timeline = Own(AttachmentTimeline_Create(3));
    timeline->slotIndex = 0;
    AttachmentTimeline_SetFrame(timeline, 0, 0.2f, "a");
    AttachmentTimeline_SetFrame(timeline, 1, 0.5f, nullptr);
    AttachmentTimeline_SetFrame(timeline, 2, 0.8f, "b");
    Slot* slot = skeleton->slots[0];
    struct Case {
        float lastTime, time;
        Attachment* before;
        Attachment* after;
    };
    const Case cases[] = {
        {-1, 0.1f, b, b},          // before the first key
        {-1, 0.3f, b, a},          // the key in force
        {0.3f, 0.4f, b, b},        // key 0.2 was applied before
        {0.2f, 0.3f, b, a},        // a key exactly at lastTime is still in force
        {0.4f, 0.6f, a, nullptr},  // a key without a name clears the slot
        {0.7f, 0.1f, a, b},        // wrapped: the keys after the old time still apply
        {0.9f, 0.1f, a, a},        // wrapped past every key: nothing is left
        {0.9f, 0.3f, b, a},        // wrapped into the keys: from the start again
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.lastTime << " -> " << k.time);
        Slot_SetAttachment(slot, k.before);
        Apply(timeline, k.lastTime, k.time);
        EXPECT_EQ(slot->attachment, k.after);
    }
}

TEST_F(Timelines, FlipKeysSetTheBoneFlips)
{
    FlipTimeline* flipX = Own(FlipTimeline_Create(2, 1));
    FlipTimeline* flipY = Own(FlipTimeline_Create(1, 0));
    EXPECT_EQ(flipX->type, TIMELINE_FLIPX);
    EXPECT_EQ(flipY->type, TIMELINE_FLIPY);
    flipX->boneIndex = flipY->boneIndex = 1;
    FlipTimeline_SetFrame(flipX, 0, 0, 1);
    FlipTimeline_SetFrame(flipX, 1, 1, 0);
    FlipTimeline_SetFrame(flipY, 0, 0.5f, 1);
    Apply(flipX, -1, 0.5f);
    Apply(flipY, -1, 0.5f);
    EXPECT_EQ(Arm()->flipX, 1);
    EXPECT_EQ(Arm()->flipY, 1);
    Apply(flipX, 0.5f, 1.5f);
    EXPECT_EQ(Arm()->flipX, 0);
}

TEST_F(Timelines, KeysBeyondTheWrapTimeDoNotRecurseForever)
{
    // A first key later than the time a wrapped loop runs on to.
    AttachmentTimeline* attachment = Own(AttachmentTimeline_Create(1));
    AttachmentTimeline_SetFrame(attachment, 0, 3e9f, "a");
    FlipTimeline* flip = Own(FlipTimeline_Create(1, 1));
    FlipTimeline_SetFrame(flip, 0, 3e9f, 1);
    EventTimeline* events = Events({3e9f});
    Apply(attachment, 4e9f, 0);
    Apply(flip, 4e9f, 0);
    Apply(events, 4e9f, 0);
    EXPECT_EQ(skeleton->slots[0]->attachment, nullptr);
    EXPECT_EQ(skeleton->root->flipX, 0);
    EXPECT_TRUE(FiredNames().empty());
}

TEST_F(Timelines, DrawOrderKeysReorderOrRestoreTheSlots)
{
    DrawOrderTimeline* timeline = Own(DrawOrderTimeline_Create(2, 2));
    const int swapped[] = {1, 0};
    DrawOrderTimeline_SetFrame(timeline, 0, 0.5f, swapped);
    DrawOrderTimeline_SetFrame(timeline, 1, 1, nullptr);
    Apply(timeline, -1, 0.2f);
    EXPECT_EQ(skeleton->drawOrder[0], skeleton->slots[0]);
    Apply(timeline, -1, 0.7f);
    EXPECT_EQ(skeleton->drawOrder[0], skeleton->slots[1]);
    EXPECT_EQ(skeleton->drawOrder[1], skeleton->slots[0]);
    Apply(timeline, -1, 1);
    EXPECT_EQ(skeleton->drawOrder[0], skeleton->slots[0]);
    EXPECT_EQ(skeleton->drawOrder[1], skeleton->slots[1]);
}

TEST_F(Timelines, DeformationKeysTheSlotsValuesOfOneAttachment)
{
    FfdTimeline* timeline = Own(FfdTimeline_Create(2, 4));
    timeline->slotIndex = 0;
    timeline->attachment = a;
    const float first[] = {0, 0, 0, 0}, second[] = {4, 8, 12, 16};
    FfdTimeline_SetFrame(timeline, 0, 0, first);
    FfdTimeline_SetFrame(timeline, 1, 1, second);
    Slot* slot = skeleton->slots[0];

    // Another attachment on the slot: nothing changes.
    Slot_SetAttachment(slot, b);
    Apply(timeline, -1, 0.5f);
    EXPECT_EQ(slot->attachmentVerticesCount, 0);

    // Values the slot does not hold yet are set even when mixing.
    Slot_SetAttachment(slot, a);
    Apply(timeline, -1, 0.5f, 0.5f);
    ASSERT_EQ(slot->attachmentVerticesCount, 4);
    EXPECT_GE(slot->attachmentVerticesCapacity, 4);
    EXPECT_NEAR(slot->attachmentVertices[1], 4, kTolerance);
    // With values held, alpha mixes from them.
    Apply(timeline, -1, 1, 0.5f);
    EXPECT_NEAR(slot->attachmentVertices[1], 4 + (8 - 4) * 0.5f, kTolerance);
    Apply(timeline, -1, 2);
    EXPECT_NEAR(slot->attachmentVertices[3], 16, kTolerance);
}

TEST_F(Timelines, EventsFireForKeysAfterLastTimeUpToTime)
{
    EventTimeline* timeline = Events({0, 0.5f, 0.5f, 0.9f});
    struct Case {
        float lastTime, time;
        std::vector<std::string> fired;
    };
    const Case cases[] = {
        {-1, 0, {"0"}},                       // a new entry fires keys at 0
        {0, 0.4f, {}},                        // a key at lastTime does not fire again
        {0.4f, 0.5f, {"1", "2"}},             // two keys at one time both fire
        {0.5f, 0.95f, {"3"}},
        {0.95f, 2, {}},                       // lastTime past the last key
        {0.7f, 0.2f, {"3", "0"}},             // wrapped: after the old time, then from the start
        {0.5f, 0.6f, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.lastTime << " -> " << k.time);
        Apply(timeline, k.lastTime, k.time);
        EXPECT_EQ(FiredNames(), k.fired);
    }
    // Without a list nothing is collected.
    Timeline_Apply(timeline, skeleton, -1, 1, nullptr, 1);
}

TEST_F(Timelines, TheFiredListGrowsPastItsCapacity)
{
    std::vector<float> times(100);
    for (int i = 0; i < 100; ++i) times[size_t(i)] = float(i) * 0.01f;
    EventTimeline* timeline = Own(EventTimeline_Create(100));
    for (int i = 0; i < 100; ++i) {
        EventData* eventData = EventData_Create(std::to_string(i).c_str());
        eventDatas.push_back(eventData);
        EventTimeline_SetFrame(timeline, i, times[size_t(i)], Event_Create(eventData));
    }
    FiredEvents_Init(&fired, 64);
    Apply(timeline, -1, 1);
    ASSERT_EQ(fired.count, 100);
    EXPECT_GE(fired.capacity, 100);
    EXPECT_STREQ(fired.events[99]->data->name, "99");
}

TEST_F(Timelines, AnimationsLoopByTheirDuration)
{
    Animation* animation = Animation_Create("walk", 1);
    EventTimeline* timeline = Events({0.1f, 0.5f, 0.9f});
    owned.pop_back();  // the animation owns it
    animation->timelines[0] = timeline;
    animation->duration = 1;
    // 1.5 -> 2.2 is 0.5 -> 0.2 within the loop: the key at 0.9, then 0.1.
    Animation_Apply(animation, skeleton, 1.5f, 2.2f, 1, &fired);
    EXPECT_EQ(FiredNames(), (std::vector<std::string>{"2", "0"}));
    // Not looping: the times stand as given.
    Animation_Apply(animation, skeleton, 1.5f, 2.2f, 0, &fired);
    EXPECT_TRUE(FiredNames().empty());
    // A looping animation of duration 0 uses the times unchanged.
    animation->duration = 0;
    Animation_Mix(animation, skeleton, 0.3f, 0.6f, 1, &fired, 0.5f);
    EXPECT_EQ(FiredNames(), (std::vector<std::string>{"1"}));
    Animation_Dispose(animation);
}

TEST(SkeletonTimelines, CreateAndDisposeReleaseEverything)
{
    AllocationCounter counter;
    EventData* eventData = EventData_Create("e");
    std::vector<Timeline*> timelines = {
        RotateTimeline_Create(2), TranslateTimeline_Create(2), ScaleTimeline_Create(2),
        ColorTimeline_Create(2),  AttachmentTimeline_Create(2), EventTimeline_Create(2),
        DrawOrderTimeline_Create(2, 3), FfdTimeline_Create(2, 6), IkConstraintTimeline_Create(2),
        FlipTimeline_Create(2, 1), FlipTimeline_Create(0, 0),
    };
    const int types[] = {TIMELINE_ROTATE, TIMELINE_TRANSLATE, TIMELINE_SCALE, TIMELINE_COLOR, TIMELINE_ATTACHMENT,
                         TIMELINE_EVENT, TIMELINE_DRAWORDER, TIMELINE_FFD, TIMELINE_IKCONSTRAINT, TIMELINE_FLIPX,
                         TIMELINE_FLIPY};
    for (size_t i = 0; i < timelines.size(); ++i) EXPECT_EQ(timelines[i]->type, types[i]);
    AttachmentTimeline_SetFrame(static_cast<AttachmentTimeline*>(timelines[4]), 1, 1, "x");
    AttachmentTimeline_SetFrame(static_cast<AttachmentTimeline*>(timelines[4]), 1, 1, "y");
    EventTimeline_SetFrame(static_cast<EventTimeline*>(timelines[5]), 0, 0, Event_Create(eventData));
    EventTimeline_SetFrame(static_cast<EventTimeline*>(timelines[5]), 0, 0, Event_Create(eventData));
    EventTimeline_SetFrame(static_cast<EventTimeline*>(timelines[5]), 7, 0, Event_Create(eventData));  // outside
    const int order[] = {2, 0, 1};
    DrawOrderTimeline_SetFrame(static_cast<DrawOrderTimeline*>(timelines[6]), 0, 0, order);
    DrawOrderTimeline_SetFrame(static_cast<DrawOrderTimeline*>(timelines[6]), 0, 0, order);
    FfdTimeline_SetFrame(static_cast<FfdTimeline*>(timelines[7]), 1, 1, nullptr);
    RotateTimeline_SetFrame(static_cast<RotateTimeline*>(timelines[0]), 2, 5, 5);  // outside: ignored
    for (Timeline* timeline : timelines) Timeline_Dispose(timeline);
    EventData_Dispose(eventData);
    EXPECT_EQ(AllocationCounter::Live(), 0);
}
