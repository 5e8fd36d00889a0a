// The animation state: tracks, queues, crossfades, listeners, and the mix
// table.

#include <functional>
#include <string>
#include <vector>

#include "Files/Skeleton/AnimationState.h"
#include "skeleton_test_support.h"

using namespace SkeletonTest;

namespace {

// One bone "root" and animations that key its x: "walk" (1 s, x from 0 to
// 10), "run" (2 s, x 100), "jump" (1 s, x 50), each with an event "<name>"
// at time 0; "many" fires 100 events at once.
class StateTest : public SkeletonFixture {
protected:
    // The skeleton is built only after all animations are added, because Make() works from the
    // finished data.
    void SetUp() override
    {
        SkeletonFixture::SetUp();
        AddBone(data, "root");
        AddAnimation("walk", 1, 0, 10);
        AddAnimation("run", 2, 100, 100);
        AddAnimation("jump", 1, 50, 50);
        AddAnimation("many", 1, 0, 0, 100);
        Make();
        stateData = AnimationStateData_Create(data);
        state = AnimationState_Create(stateData);
        // The listeners are static, and they reach this fixture through rendererObject.
        state->rendererObject = this;
        // This listener receives the state-level events of every track.
        state->listener = StateListener;
    }
    void TearDown() override
    {
        AnimationState_Dispose(state);
        AnimationStateData_Dispose(stateData);
        SkeletonFixture::TearDown();
    }

    // Every animation gets an event data of its own name and two timelines. The first moves root's
    // x from x0 at time 0 to x1 at `duration`, and the second keys the event `keys` times, all at
    // time 0.
    Animation* AddAnimation(const char* name, float duration, float x0, float x1, int keys = 1)
    {
        EventData* eventData = EventData_Create(name);
        Append(data->events, data->eventsCount, eventData);
        Animation* animation = Animation_Create(name, 2);
        TranslateTimeline* translate = TranslateTimeline_Create(2);
        TranslateTimeline_SetFrame(translate, 0, 0, x0, 0);
        TranslateTimeline_SetFrame(translate, 1, duration, x1, 0);
        animation->timelines[0] = translate;
        EventTimeline* events = EventTimeline_Create(keys);
        // With every key at time 0, all of them fire in the same apply.
        for (int i = 0; i < keys; ++i) EventTimeline_SetFrame(events, i, 0, Event_Create(eventData));
        animation->timelines[1] = events;
        animation->duration = duration;
        Append(data->animations, data->animationsCount, animation);
        return animation;
    }
    Animation* Find(const char* name) { return SkeletonData_FindAnimation(data, name); }

    // Formats one log line. kNames is indexed by type, so the types must run start, end, complete,
    // event from 0. A start shows the name of the track's current entry at the moment the event
    // fires.
    static std::string Describe(AnimationState* state, int track, int type, Event* event, int loopCount)
    {
        static const char* const kNames[] = {"start", "end", "complete", "event"};
        TrackEntry* current = AnimationState_GetCurrent(state, track);
        std::string text = std::to_string(track) + " " + kNames[type];
        if (type == ANIMATION_START && current && current->animation)
            text += std::string(" ") + current->animation->name;
        if (event) text += std::string(" ") + event->data->name;
        if (type == ANIMATION_COMPLETE) text += " " + std::to_string(loopCount);
        return text;
    }
    // Logs with a "state" prefix, then runs the test's onState hook, which may change the state
    // from inside the event.
    static void StateListener(AnimationState* state, int track, int type, Event* event, int loopCount)
    {
        auto* self = static_cast<StateTest*>(state->rendererObject);
        self->log.push_back("state " + Describe(state, track, type, event, loopCount));
        if (self->onState) self->onState(track, type);
    }
    // Installed on single entries, it logs with an "entry" prefix and runs onEntry.
    static void EntryListener(AnimationState* state, int track, int type, Event* event, int loopCount)
    {
        auto* self = static_cast<StateTest*>(state->rendererObject);
        self->log.push_back("entry " + Describe(state, track, type, event, loopCount));
        if (self->onEntry) self->onEntry(track, type);
    }
    // Swaps the log out, so each check sees only what happened since the last take.
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
    // One frame: the update advances time and swaps entries, then the apply fires keys and poses
    // the skeleton.
    void Step(float delta)
    {
        AnimationState_Update(state, delta);
        AnimationState_Apply(state, skeleton);
    }

    AnimationStateData* stateData = nullptr;
    AnimationState* state = nullptr;
    std::vector<std::string> log;
    std::function<void(int, int)> onState;
    std::function<void(int, int)> onEntry;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(StateTest, MixDurationsByPairWithADefault)
{
    Animation* walk = Find("walk");
    Animation* run = Find("run");
    Animation* jump = Find("jump");
    stateData->defaultMix = 0.1f;
    AnimationStateData_SetMix(stateData, walk, run, 0.3f);
    AnimationStateData_SetMix(stateData, walk, jump, 0.4f);
    // The second mix set for the same pair replaces its value.
    AnimationStateData_SetMix(stateData, walk, run, 0.5f);  // replaces
    AnimationStateData_SetMixByName(stateData, "run", "walk", 0.6f);
    // An unknown name on either side makes the call do nothing.
    AnimationStateData_SetMixByName(stateData, "run", "nothing", 0.7f);  // ignored
    AnimationStateData_SetMixByName(stateData, "nothing", "walk", 0.7f);
    EXPECT_FLOAT_EQ(AnimationStateData_GetMix(stateData, walk, run), 0.5f);
    EXPECT_FLOAT_EQ(AnimationStateData_GetMix(stateData, walk, jump), 0.4f);
    EXPECT_FLOAT_EQ(AnimationStateData_GetMix(stateData, run, walk), 0.6f);
    // Pairs never set fall back to defaultMix, 0.1.
    EXPECT_FLOAT_EQ(AnimationStateData_GetMix(stateData, run, jump), 0.1f);
    EXPECT_FLOAT_EQ(AnimationStateData_GetMix(stateData, jump, walk), 0.1f);
    // The newest from-entry stands at the head.
    EXPECT_EQ(stateData->entries->animation, run);
    EXPECT_EQ(stateData->entries->next->animation, walk);
    EXPECT_EQ(stateData->entries->next->next, nullptr);
}

TEST_F(StateTest, ANewEntryFiresItsKeysAtZeroAndAnEndedOneIsCleared)
{
    TrackEntry* entry = AnimationState_SetAnimation(state, 0, Find("jump"), 0);
    ASSERT_NE(entry, nullptr);
    // lastTime -1 lets keys at time 0 fire on the first apply, and endTime equals jump's duration
    // of 1.
    EXPECT_EQ(entry->lastTime, -1);
    EXPECT_EQ(entry->endTime, 1);
    // The start event fires when the entry is set, before any update.
    EXPECT_EQ(TakeLog(), (Log{"state 0 start jump"}));
    AnimationState_Apply(state, skeleton);
    EXPECT_EQ(TakeLog(), (Log{"state 0 event jump"}));
    // Jump keys x at 50 from start to end.
    EXPECT_EQ(skeleton->root->x, 50);

    Step(0.5f);
    EXPECT_TRUE(TakeLog().empty());
    // 0.5 + 0.6 = 1.1 passes the end time of 1.
    Step(0.6f);  // reaches its end: complete, but the track ends only at the next update
    EXPECT_EQ(TakeLog(), (Log{"state 0 complete 1"}));
    EXPECT_EQ(AnimationState_GetCurrent(state, 0), entry);
    AnimationState_Update(state, 0.1f);
    EXPECT_EQ(TakeLog(), (Log{"state 0 end"}));
    EXPECT_EQ(AnimationState_GetCurrent(state, 0), nullptr);
}

TEST_F(StateTest, ALoopingEntryCountsItsLoops)
{
    // Setting track 2 grows the track array to 3.
    TrackEntry* entry = AnimationState_SetAnimation(state, 2, Find("walk"), 1);
    EXPECT_EQ(state->tracksCount, 3);
    // These times straddle the end of walk's second one-second loop.
    entry->lastTime = 1.9f;
    entry->time = 2.1f;
    TakeLog();
    AnimationState_Apply(state, skeleton);
    // Wrapped past the key at 0, then completed loop 2.
    EXPECT_EQ(TakeLog(), (Log{"state 2 event walk", "state 2 complete 2"}));
    EXPECT_FLOAT_EQ(entry->lastTime, 2.1f);
    // 2.1 wraps to 0.1 within the loop, so x = 0.1 × 10 = 1.
    EXPECT_NEAR(skeleton->root->x, 1, 1e-3f);
}

TEST_F(StateTest, QueuedEntriesStartWhenTheLastEndsLessTheMix)
{
    AnimationStateData_SetMix(stateData, Find("walk"), Find("jump"), 0.2f);
    TrackEntry* walk = AnimationState_SetAnimation(state, 0, Find("walk"), 0);
    TrackEntry* jump = AnimationState_AddAnimation(state, 0, Find("jump"), 0, 0);
    // The delay is walk's duration of 1 less the mix of 0.2, giving 0.8.
    EXPECT_FLOAT_EQ(jump->delay, 0.8f);
    EXPECT_EQ(walk->next, jump);
    TakeLog();
    AnimationState_Apply(state, skeleton);
    Step(0.7f);
    Step(0.2f);  // lastTime 0.7 < 0.8: still walking
    EXPECT_EQ(AnimationState_GetCurrent(state, 0), walk);
    TakeLog();
    AnimationState_Update(state, 0.1f);  // lastTime 0.9: jump takes over, mixing from walk
    EXPECT_EQ(AnimationState_GetCurrent(state, 0), jump);
    // The time past the delay is carried into jump: 0.9 − 0.8 = 0.1.
    EXPECT_NEAR(jump->time, 0.9f - 0.8f, 1e-5f);
    EXPECT_EQ(jump->previous, walk);
    EXPECT_FLOAT_EQ(jump->mixDuration, 0.2f);
    EXPECT_EQ(TakeLog(), (Log{"state 0 end", "state 0 start jump"}));

    // The crossfade: walk keeps playing underneath until the mix is done.
    AnimationState_Apply(state, skeleton);
    EXPECT_EQ(jump->previous, walk);
    Step(0.15f);
    EXPECT_NEAR(jump->mixTime, 0.15f, 1e-5f);
    // mixTime reaches 0.25, past the mix of 0.2, so walk is released.
    Step(0.1f);
    EXPECT_EQ(jump->previous, nullptr);
    // Only jump poses the bone now, so x is 50.
    EXPECT_NEAR(skeleton->root->x, 50, 1e-3f);
}

TEST_F(StateTest, AddingToAnEmptyTrackPlaysAtOnceWithoutStart)
{
    // A queued entry on an empty track becomes current at once with delay 0, and no start event is
    // logged.
    TrackEntry* entry = AnimationState_AddAnimation(state, 1, Find("run"), 1, 0);
    EXPECT_EQ(AnimationState_GetCurrent(state, 1), entry);
    EXPECT_EQ(entry->delay, 0);
    EXPECT_TRUE(TakeLog().empty());
    AnimationState_Apply(state, skeleton);
    EXPECT_EQ(skeleton->root->x, 100);
}

TEST_F(StateTest, ReplacingDuringAnEarlyMixMixesFromTheOldestEntry)
{
    // A default mix of 1 makes every replacement crossfade.
    stateData->defaultMix = 1;
    TrackEntry* walk = AnimationState_SetAnimation(state, 0, Find("walk"), 1);
    TrackEntry* run = AnimationState_SetAnimation(state, 0, Find("run"), 1);
    EXPECT_EQ(run->previous, walk);
    Step(0.2f);  // mix 0.2 of 1: less than half done
    TrackEntry* jump = AnimationState_SetAnimation(state, 0, Find("jump"), 1);
    EXPECT_EQ(jump->previous, walk);  // run is discarded
    Step(0.6f);  // 0.6 of 1: more than half
    // The counter only counts allocations and frees made after this point.
    AllocationCounter counter;
    TrackEntry* last = AnimationState_SetAnimation(state, 0, Find("walk"), 1);
    EXPECT_EQ(last->previous, jump);
    // walk (the older previous) was freed, the new entry made: one block more.
    EXPECT_EQ(AllocationCounter::Total(), 1);
    EXPECT_EQ(AllocationCounter::Live(), 0);
}

TEST_F(StateTest, ReplacingWithoutAMixFreesBothOldEntries)
{
    stateData->defaultMix = 1;
    AnimationState_SetAnimation(state, 0, Find("walk"), 1);
    AnimationState_SetAnimation(state, 0, Find("run"), 1);
    // A mix of 0 from run to jump means jump keeps no previous entry.
    AnimationStateData_SetMix(stateData, Find("run"), Find("jump"), 0);
    AllocationCounter counter;
    TrackEntry* jump = AnimationState_SetAnimation(state, 0, Find("jump"), 1);
    EXPECT_EQ(jump->previous, nullptr);
    // The new entry allocated; walk and run both freed.
    EXPECT_EQ(AllocationCounter::Live(), -1);
}

TEST_F(StateTest, AListenerReplacingTheEntryDuringAnEventStopsTheTrack)
{
    // The remaining events, the completion and the lastTime update of the
    // track are skipped.
    TrackEntry* many = AnimationState_SetAnimation(state, 0, Find("many"), 0);
    // Time 2 is past the duration of 1, so this apply would also fire a completion.
    many->time = 2;  // would also complete
    TakeLog();
    int events = 0;
    onState = [&](int track, int type) {
        // Clears the track on the third of the 100 events.
        if (type == ANIMATION_EVENT && ++events == 3) AnimationState_ClearTrack(state, track);
    };
    AnimationState_Apply(state, skeleton);
    // The other 97 events and the completion are never reported, and the clear logs an end.
    EXPECT_EQ(TakeLog(), (Log{"state 0 event many", "state 0 event many", "state 0 event many", "state 0 end"}));
    EXPECT_EQ(AnimationState_GetCurrent(state, 0), nullptr);
}

TEST_F(StateTest, AListenerReplacingTheEntryDuringStartStopsTheStatesStart)
{
    TrackEntry* first = AnimationState_SetAnimation(state, 0, Find("walk"), 1);
    first->listener = EntryListener;
    TakeLog();
    bool replaced = false;
    // The replacement happens only on the first start seen, so jump's own start does not replace
    // again.
    onEntry = [&](int track, int type) {
        if (type == ANIMATION_START && !replaced) {
            replaced = true;
            AnimationState_SetAnimation(state, track, Find("jump"), 0);
        }
    };
    // A queued entry whose own START listener replaces it when the update
    // makes it current.
    TrackEntry* second = AnimationState_AddAnimation(state, 0, Find("run"), 1, 0);
    second->listener = EntryListener;
    second->delay = 0;
    // lastTime 0 reaches the delay of 0, so even an update of zero time makes the queued entry
    // current.
    first->lastTime = 0;
    AnimationState_Update(state, 0);
    // Walk ends on the entry listener and then the state listener. Run's entry start replaces run,
    // so run ends too and its state-level start is never logged, and jump's start follows.
    EXPECT_EQ(TakeLog(), (Log{"entry 0 end", "state 0 end", "entry 0 start run", "entry 0 end", "state 0 end",
                              "state 0 start jump"}));
    EXPECT_STREQ(AnimationState_GetCurrent(state, 0)->animation->name, "jump");
}

TEST_F(StateTest, EveryEventOfOneApplyIsReported)
{
    AnimationState_SetAnimation(state, 0, Find("many"), 0);
    TakeLog();
    AnimationState_Apply(state, skeleton);
    Log log = TakeLog();
    EXPECT_EQ(log.size(), 100u);
    // The event list grew from its initial capacity of 64 to hold all 100.
    EXPECT_GE(state->events.capacity, 100);
}

TEST_F(StateTest, TracksAreCheckedAndClearedSafely)
{
    // Negative tracks are refused.
    EXPECT_EQ(AnimationState_SetAnimation(state, -1, Find("walk"), 1), nullptr);
    EXPECT_EQ(AnimationState_AddAnimation(state, -2, Find("walk"), 1, 0), nullptr);
    // Unknown animation names are refused.
    EXPECT_EQ(AnimationState_SetAnimationByName(state, 0, "nothing", 1), nullptr);
    EXPECT_EQ(AnimationState_AddAnimationByName(state, 0, "nothing", 1, 0), nullptr);
    // Refused calls do not grow the track array.
    EXPECT_EQ(state->tracksCount, 0);
    EXPECT_EQ(AnimationState_GetCurrent(state, 0), nullptr);
    EXPECT_EQ(AnimationState_GetCurrent(state, -1), nullptr);
    // Clearing a negative track or one past the array does nothing.
    AnimationState_ClearTrack(state, -1);
    AnimationState_ClearTrack(state, 5);

    AnimationState_SetAnimationByName(state, 1, "walk", 1);
    AnimationState_AddAnimationByName(state, 1, "run", 1, 0.5f);
    AnimationState_AddAnimationByName(state, 1, "jump", 0, 0);
    EXPECT_FLOAT_EQ(AnimationState_GetCurrent(state, 1)->next->next->delay, 2);  // run's end time
    // A set animation drops the queue.
    AllocationCounter counter;
    AnimationState_SetAnimationByName(state, 1, "jump", 1);
    EXPECT_EQ(AnimationState_GetCurrent(state, 1)->next, nullptr);
    EXPECT_EQ(AllocationCounter::Live(), 1 - 3);  // one new, walk, run and jump freed
    TakeLog();
    // Only track 1 holds an entry, so only one end is logged.
    AnimationState_ClearTracks(state);
    EXPECT_EQ(TakeLog(), (Log{"state 1 end"}));
    EXPECT_EQ(state->tracksCount, 0);

    // An entry without an animation keys nothing.
    AnimationState_SetAnimation(state, 0, nullptr, 1);
    Step(0.5f);
    EXPECT_EQ(skeleton->root->x, 0);
}

TEST(SkeletonAnimationState, DisposeReleasesEverything)
{
    // The counter spans the whole lifetime, so any leak shows up as a non-zero Live() at the end.
    AllocationCounter counter;
    SkeletonData* data = SkeletonData_Create();
    Animation* animation = Animation_Create("a", 0);
    animation->duration = 1;
    Append(data->animations, data->animationsCount, animation);
    AnimationStateData* stateData = AnimationStateData_Create(data);
    AnimationStateData_SetMix(stateData, animation, animation, 0.5f);
    AnimationState* state = AnimationState_Create(stateData);
    // A new state starts with room for 64 events.
    EXPECT_EQ(state->events.capacity, 64);
    AnimationState_SetAnimation(state, 0, animation, 1);
    AnimationState_SetAnimation(state, 0, animation, 1);  // mixing: a previous entry
    AnimationState_AddAnimation(state, 0, animation, 1, 0);
    // Queuing on track 3 grows the tracks and adds one more entry that Dispose must free.
    AnimationState_AddAnimation(state, 3, animation, 1, 0);
    AnimationState_Dispose(state);
    AnimationStateData_Dispose(stateData);
    SkeletonData_Dispose(data);
    EXPECT_EQ(AllocationCounter::Live(), 0);
}
