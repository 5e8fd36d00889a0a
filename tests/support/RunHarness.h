// An in-process harness that runs a generated game frame by frame.
//
// It builds a game with the game data writer, links the step game (a
// compiled test game whose code entries are plain C++ actions given by the
// test), starts the runner on the generated file through its real start-up
// (RunnerMain, both start-up phases, Run_Start), and then ticks the frame
// loop with a clock it controls: the clock moves only when a frame waits out
// its budget or when the test advances it, so nothing depends on wall-clock
// speed.
//
//     RunTest::RunHarness h;
//     int32_t step = h.Code("step");                        // logs "step"
//     int32_t obj = h.AddObject(gdw::Object("obj_a").On(gdw::kEvStep, 0, step));
//     gdw::Room room("rm_a");
//     room.instances.push_back({.x = 10, .y = 20, .object = obj, .id = 100001});
//     h.AddRoom(room);
//     ASSERT_TRUE(h.Start());
//     h.Tick(3);
//     EXPECT_EQ(h.Labels(), (std::vector<std::string>{"step", "step", "step"}));
//
// It can also run a compiled game (the real one, or a fixture game built the
// same way) on its own description: UseGame reads the description into
// `game` and links the game's code table instead of the step game's.  Tests
// may change the model before Start, but add no code entries.
//
// Every code entry made with Code() records an EventRecord when it runs (its
// label, self's id and object, the current event, the step counter), then
// runs the test's action, which may do anything compiled game code does
// (read and write instances, create and destroy instances, request a room).
// Only one harness may exist at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Files/Code/Code_Main.h"
#include "support/RunnerTestUtil.h"
#include "tools/gamedata/Model.h"

class CInstance;

namespace RunTest {

// What one run of a code entry saw.
struct EventRecord {
    std::string label;
    int32_t self = 0;     // self's instance id (0: the room creation code's temporary instance)
    int32_t object = 0;   // self's object index
    int type = 0;         // the current event: type and number (a timeline
    int subtype = 0;      // moment: 100000 and the moment's time)
    int32_t step = 0;     // completed steps so far (g_StepCounter)
};

using Action = std::function<void(CInstance* self, CInstance* other)>;

class RunHarness {
public:
    // The largest number of code entries one game may have.
    static constexpr int kMaxCode = 256;

    RunHarness();
    ~RunHarness();
    RunHarness(const RunHarness&) = delete;
    RunHarness& operator=(const RunHarness&) = delete;

    // The game being built; tests may set anything (header, options, rooms,
    // timelines) before Start.  Code entries must come from Code().
    gdw::Game game;

    // --- Building -------------------------------------------------------------------------
    // Reads the description file into `game` (aborts with the description's
    // error when it does not read) and links `fill`'s code table at Start.
    // Included files not beside their includer are looked for in `includeDirs`.
    void UseGame(const std::string& descriptionPath, LinkDescriptorFillFn fill,
                 const std::vector<std::string>& includeDirs = {});
    // A new code entry that records `label` and then runs `action`; its code
    // index (for object events, timeline moments, creation code).
    int32_t Code(const std::string& label, Action action = nullptr);
    int32_t AddObject(gdw::Object object) { return game.AddObject(std::move(object)); }
    int32_t AddRoom(gdw::Room room) { return game.AddRoom(std::move(room)); }
    int32_t AddTimeline(gdw::Timeline timeline) { return game.AddTimeline(std::move(timeline)); }
    // A sprite of the game data (w x h opaque white frames, origin 0, 0, box
    // the whole image, not precise); its index.
    int32_t AddSprite(const std::string& name, int32_t width, int32_t height, int32_t frames);
    // A straight path through the points (speed 100 percent each).
    int32_t AddPath(const std::vector<std::pair<float, float>>& points);

    // --- Running ----------------------------------------------------------------------------
    // Writes the game (and the file of each audio group from 1 on beside it,
    // "audiogroup<i>.dat"), starts the runner on it with the command-line switches
    // and runs start-up to the end (the first room is entered).  False when
    // start-up failed before the game could start.
    bool Start(const std::vector<std::string>& switches = {});
    // The whole run as the program does it (the application: its window on
    // the offscreen driver, the engine states with the splash period, frame
    // ticks while the game runs, teardown); the process exit status.  Only
    // for games that end on their own.
    int Run(const std::vector<std::string>& switches = {});
    // Writes the game and stores the command line the application starts
    // with, for tests that drive the application themselves
    // (Mac_RunnerAppDelegate: applicationDidFinishLaunching, runOnce).
    void PrepareApplication(const std::vector<std::string>& switches = {}) { Prepare(switches); }
    // n ticks of the frame loop.  Each tick's frame wait moves the clock.
    // Ticks after the run ended do nothing.
    void Tick(int n = 1);
    // Moves the clock (time spent between ticks, or inside a step).
    void Advance(int64_t microseconds);
    int64_t Now() const;
    // Every frame wait the loop made, in microseconds (a frame that is late
    // waits nothing and adds nothing here).
    const std::vector<int64_t>& Waits() const { return m_waits; }
    // The run is going on (the running flag).
    bool Running() const;
    // The file the game was written to.
    const std::string& GamePath() const { return m_gamePath; }
    // The folders the run uses, known before Start: the bundle (beside
    // game.ios, the working directory) and the runner's save area.
    const std::string& BundleDir() const { return m_area->bundle; }
    const std::string& SaveDir() const { return m_area->saveArea; }
    // The local date and time that current_year ... current_second and
    // current_weekday read (month 1 to 12) until the harness goes; the
    // weekday follows from the date.
    void SetDate(int year, int month, int day, int hour, int minute, int second);

    // --- Input, as the game view delivers it between steps ------------------------------------
    void KeyDown(int key);
    void KeyUp(int key);
    void MouseMove(int32_t x, int32_t y);  // window pixels
    void MouseButton(int button, bool down);  // 1 left, 2 right (the middle button is never fed)
    void Wheel(bool up);

    // --- Reading --------------------------------------------------------------------------------
    // The current room's active list, in list (depth) order.
    std::vector<CInstance*> Instances() const;
    // Live instances of the current room whose object index is `object`.
    std::vector<CInstance*> InstancesOf(int32_t object) const;
    CInstance* Find(int32_t id) const;
    // What the runner wrote on its consoles since the harness was made.
    std::string Console() const { return m_console.Text(); }
    void ClearConsole() { m_console.Clear(); }
    const std::vector<EventRecord>& Events() const { return m_events; }
    // The labels of Events(), in order.
    std::vector<std::string> Labels() const;
    // Labels of the events run in step `step` only (the step counter when
    // they ran).
    std::vector<std::string> LabelsInStep(int32_t step) const;
    void ClearEvents() { m_events.clear(); }
    // With recording off the code entries run their actions but record
    // nothing (benchmarks).
    void SetRecording(bool on) { m_recording = on; }

    // --- What compiled game code can do, for actions --------------------------------------------
    // A new instance in the current room with its Create event run (what
    // instance_create does); null for an unknown object.
    static CInstance* Create(int32_t object, float x, float y);
    // The Destroy event once, then the instance is marked for deletion.
    static void Destroy(CInstance* instance);

    // The harness's own record of a code run (called by the step game).
    void Record(int index, CInstance* self, CInstance* other);

private:
    void Prepare(const std::vector<std::string>& switches);

    struct Entry {
        std::string label;
        Action action;
    };
    std::vector<Entry> m_code;
    std::vector<EventRecord> m_events;
    std::vector<int64_t> m_waits;
    std::unique_ptr<RunnerTest::TempArea> m_area;
    RunnerTest::ConsoleCapture m_console;
    std::string m_gamePath;
    LinkDescriptorFillFn m_fill = nullptr;  // the linked game's, or null for the step game
    bool m_started = false;
    bool m_recording = true;
};

}  // namespace RunTest
