/*
 * Runs the game runner in-process under test control. A RunHarness resets runner and frame-loop
 * globals, installs a clock that moves only through frame waits and Advance, and makes itself the
 * current harness. A test builds a description (its own Code entries, sprites and paths, or a
 * parsed file with its own link table), then either Run hands control to the application main, or
 * Start and Tick step frames by hand. Code entries link to a table of kMaxCode compiled functions
 * named like the description's code, so each one that runs reaches Record, which logs the event
 * and runs the test's action.
 */
#include "RunHarness.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Extension/Extension_External.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Function/Function_Date.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/IO/IO_Input.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Runner/Runner_Main.h"
#include "Mac_Runner/Mac_RunnerAppDelegate.h"
#include "Mac_Runner/QKGLView.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Various.h"
#include "Files/Variable/Variable_Global.h"
#include "tools/gamedata/Description.h"
#include "support/SpriteFixtures.h"
#include "tools/gamedata/Writer.h"

namespace RunTest {

namespace {

// The harness that Record calls reach; set by the constructor and cleared by the destructor, so
// only one harness receives events at a time.
RunHarness* g_current = nullptr;

// --- The controlled clock ---------------------------------------------------------------------

// Atomic: the sound mixing thread reads the clock (Clock_Now) while the
// test thread's frame waits and Advance move it.  The list of waits belongs
// to the test thread: only the frame loop waits.
std::atomic<int64_t> g_now{0};
// The current harness's m_waits while it lives; while null, waits are not logged.
std::vector<int64_t>* g_waits = nullptr;

int64_t HarnessNow() { return g_now.load(std::memory_order_relaxed); }

// The clock's advance hook: each call moves the time and appends its step, so a test can read the
// frame waits in order.
void HarnessAdvance(int64_t n)
{
    g_now.fetch_add(n, std::memory_order_relaxed);
    if (g_waits) g_waits->push_back(n);
}

// --- The step game: kMaxCode compiled event functions, entry i recording a
// run of code entry i --------------------------------------------------------------------------

void Dispatch(int index, CInstance* self, CInstance* other)
{
    if (g_current) g_current->Record(index, self, other);
}

// One instantiation per index, so each table slot is a distinct function that knows its own index.
template <int N>
void Entry(CInstance* self, CInstance* other)
{
    Dispatch(N, self, other);
}

// Code gives the description entry i this same name, and table slot i carries it too, so the two
// line up.
std::string EntryName(size_t index) { return "qvl_Step_entry_" + std::to_string(index); }

const std::array<std::string, RunHarness::kMaxCode>& Names()
{
    // Static because the table keeps c_str pointers into these strings; they must outlive it.
    static const std::array<std::string, RunHarness::kMaxCode> names = [] {
        std::array<std::string, RunHarness::kMaxCode> n;
        for (size_t i = 0; i < n.size(); ++i) n[i] = EntryName(i);
        return n;
    }();
    return names;
}

template <size_t... I>
std::array<CompiledCodeEntry, sizeof...(I)> MakeTable(std::index_sequence<I...>)
{
    return {{COMPILED_EVENT(Names()[I].c_str(), Entry<int(I)>)...}};
}

const CompiledCodeEntry* Table()
{
    static const std::array<CompiledCodeEntry, RunHarness::kMaxCode> table =
        MakeTable(std::make_index_sequence<RunHarness::kMaxCode>());
    return table.data();
}

LinkNameRecord* const g_noNames[] = {nullptr};
StackTraceNode* g_stackTraceHead = nullptr;

// Link descriptor for games built with Code(): no embedded data, no variable slots, empty name
// lists, just the kMaxCode entry table.
void StepGameFill(LinkDescriptor* d)
{
    d->gameData = nullptr;
    d->gameDataSize = 0;
    d->globalSlotCount = 0;
    d->instanceSlotCount = 0;
    d->codeCount = RunHarness::kMaxCode;
    d->variableNames = g_noNames;
    d->functionNames = g_noNames;
    d->codeTable = Table();
    d->stackTraceHead = &g_stackTraceHead;
}

// Called on both construction and destruction, so a harness neither inherits nor leaves
// frame-loop, input or extension state.
void ResetFrameLoopState()
{
    g_FramePacing = true;
    g_Paused = false;
    g_DrawEnabled = true;
    g_DisplayResetCountdown = 0;
    g_FrameTiming = false;
    g_FrameTimer = GameTimer{0, 0, false, 0.0, 0};
    memset(&PendingInput, 0, sizeof PendingInput);
    memset(&IO_KeyState, 0, sizeof IO_KeyState);
    memset(&IO_MouseState, 0, sizeof IO_MouseState);
    GR_Frame_Calls() = GRFrameCalls{};
    Extension_FreeAll();
    External_FreeAll();
}

}  // namespace

// --- Life cycle --------------------------------------------------------------------------------

RunHarness::RunHarness() : m_area(std::make_unique<RunnerTest::TempArea>())
{
    RunnerTest::ResetRunnerState();
    ResetFrameLoopState();
    // Any start will do; not 0, so that nothing starts at a second boundary.
    g_now.store(10 * 1000000, std::memory_order_relaxed);
    g_waits = &m_waits;
    Clock_SetTestSource(HarnessNow, HarnessAdvance);
    g_current = this;
}

RunHarness::~RunHarness()
{
    // As when the window closes: the running flag goes, then the teardown
    // ends the game (Room End, Game End) and frees everything.
    g_Running = false;
    // Runner_End only when Start began the game by hand.
    if (m_started) Runner_End();
    Code_Link_SetProvider(nullptr);
    Runner_FreeProcess();
    if (g_pLastError) {
        RefString_Release(g_pLastError);
        g_pLastError = nullptr;
    }
    Sprite_Clear();
    RunnerTest::ResetRunnerState();
    ResetFrameLoopState();
    Clock_UseFrameClock(-1.0);
    Clock_SetTestSource(nullptr, nullptr);
    Date_SetTestTime(nullptr);
    // The next harness's game has its own folder: working_directory follows it.
    Variable_FreeWorkingDirectory();
    g_waits = nullptr;
    g_current = nullptr;
}

// --- Building ------------------------------------------------------------------------------------

void RunHarness::UseGame(const std::string& descriptionPath, LinkDescriptorFillFn fill,
                         const std::vector<std::string>& includeDirs)
{
    // A description that fails to parse ends the process, with the parser's message on standard
    // error.
    try {
        game = gdw::ParseDescriptionFile(descriptionPath, includeDirs);
    } catch (const std::exception& e) {
        fprintf(stderr, "RunHarness: %s\n", e.what());
        abort();
    }
    m_fill = fill;
}

int32_t RunHarness::Code(const std::string& label, Action action)
{
    // A linked game's fill supplies its own code table, so harness entries would never be called.
    if (m_fill) {
        fprintf(stderr, "RunHarness: a linked game has its own code table\n");
        abort();
    }
    int32_t index = game.AddCode(EntryName(m_code.size()));
    // The new index must equal m_code's size, or the action stored below would not match table
    // slot and name; e.g. the first Code on a game with no code gets index 0 and EntryName(0). The
    // table also has only kMaxCode slots.
    if (index >= kMaxCode || size_t(index) != m_code.size()) {
        fprintf(stderr, "RunHarness: code entries must come from Code() (at most %d)\n", kMaxCode);
        abort();
    }
    m_code.push_back(Entry{label, std::move(action)});
    return index;
}

int32_t RunHarness::AddSprite(const std::string& name, int32_t width, int32_t height, int32_t frames)
{
    return SpriteFixtures::AddToGame(game, name, width, height, frames);
}

int32_t RunHarness::AddPath(const std::vector<std::pair<float, float>>& points)
{
    gdw::Path path;
    // Named by count: path0, path1 and so on, each point taking 100 as its third field.
    path.name = "path" + std::to_string(game.paths.size());
    path.closed = 0;
    for (const auto& p : points) path.points.push_back(gdw::PathPoint{p.first, p.second, 100.0f});
    return game.AddPath(std::move(path));
}

// --- Running -------------------------------------------------------------------------------------

void RunHarness::Prepare(const std::vector<std::string>& switches)
{
    m_gamePath = m_area->Write("bundle/game.ios", gdw::WriteBytes(game));
    // Index 0 is skipped; any other group present is written beside the game as audiogroupN.dat.
    for (size_t i = 1; i < game.audioGroups.size(); ++i)
        if (game.audioGroups[i])
            m_area->Write("bundle/audiogroup" + std::to_string(i) + ".dat",
                          gdw::WriteAudioGroupFile(game.audioGroups[i]->entries));
    std::vector<std::string> args = {"Corvane", "-game", m_gamePath};
    args.insert(args.end(), switches.begin(), switches.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    Runner_StoreArguments(int(argv.size()), argv.data(), "1.0", "corvane");
    // Without a fill of its own, the step game's table is linked.
    Code_Link_SetProvider(m_fill ? m_fill : StepGameFill);
}

int RunHarness::Run(const std::vector<std::string>& switches)
{
    Prepare(switches);
    return Mac_ApplicationMain();
}

bool RunHarness::Start(const std::vector<std::string>& switches)
{
    Prepare(switches);
    // Set before RunnerMain, so the destructor ends the game even when start-up fails partway.
    m_started = true;
    if (!RunnerMain()) return false;
    // Start-up counts as a success only if Runner_Init succeeds and the running flag is still set
    // afterwards.
    return Runner_Init() && g_Running;
}

void RunHarness::Tick(int n)
{
    // Stops early once the game stops running, so n is only an upper bound.
    for (int i = 0; i < n && g_Running; ++i) Runner_Tick();
}

void RunHarness::SetDate(int year, int month, int day, int hour, int minute, int second)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    struct tm noon = t;  // the weekday, away from any summer-time change
    noon.tm_hour = 12;
    noon.tm_min = noon.tm_sec = 0;
    // Noon of 2000-01-01 gives tm_wday 6 (Saturday) and tm_yday 0.
    const time_t at = timegm(&noon);
    struct tm day0;
    gmtime_r(&at, &day0);
    t.tm_wday = day0.tm_wday;
    t.tm_yday = day0.tm_yday;
    Date_SetTestTime(&t);
}

// Moves the clock without logging a wait, unlike HarnessAdvance.
void RunHarness::Advance(int64_t microseconds) { g_now.fetch_add(microseconds, std::memory_order_relaxed); }
int64_t RunHarness::Now() const { return g_now.load(std::memory_order_relaxed); }
bool RunHarness::Running() const { return g_Running; }

// --- Input ---------------------------------------------------------------------------------------

void RunHarness::KeyDown(int key) { QKGLView::pressKey(key); }

void RunHarness::KeyUp(int key) { QKGLView::releaseKey(key); }

void RunHarness::MouseMove(int32_t x, int32_t y)
{
    PendingInput.mouseX = x;
    PendingInput.mouseY = y;
}

void RunHarness::MouseButton(int button, bool down)
{
    // Only buttons 1 and 2 map to bits 1 and 2 of the mask; e.g. button 2 down sets 2, up clears
    // it.
    if (button < 1 || button > 2) return;
    int bit = 1 << (button - 1);
    PendingInput.buttons = down ? (PendingInput.buttons | bit) : (PendingInput.buttons & ~bit);
}

void RunHarness::Wheel(bool up)
{
    // Only ever sets a flag; this call clears neither.
    if (up)
        PendingInput.wheelUp = 1;
    else
        PendingInput.wheelDown = 1;
}

// --- Reading -------------------------------------------------------------------------------------

std::vector<CInstance*> RunHarness::Instances() const
{
    std::vector<CInstance*> out;
    // Every active instance, live or not, in list order; empty before a room exists.
    if (Run_Room)
        for (CInstance* inst = Run_Room->m_Active.first; inst; inst = inst->i_active_next) out.push_back(inst);
    return out;
}

std::vector<CInstance*> RunHarness::InstancesOf(int32_t object) const
{
    std::vector<CInstance*> out;
    for (CInstance* inst : Instances())
        if (inst->IsLive() && inst->i_objindex == object) out.push_back(inst);
    return out;
}

CInstance* RunHarness::Find(int32_t id) const { return InstanceIdMap.Find(id); }

std::vector<std::string> RunHarness::Labels() const
{
    std::vector<std::string> out;
    for (const EventRecord& e : m_events) out.push_back(e.label);
    return out;
}

std::vector<std::string> RunHarness::LabelsInStep(int32_t step) const
{
    std::vector<std::string> out;
    for (const EventRecord& e : m_events)
        if (e.step == step) out.push_back(e.label);
    return out;
}

void RunHarness::Record(int index, CInstance* self, CInstance* other)
{
    // Table slots beyond the Code entries are ignored.
    if (index < 0 || size_t(index) >= m_code.size()) return;
    // While not recording, the action still runs; only the log is skipped.
    if (!m_recording) {
        if (const Action& action = m_code[size_t(index)].action) action(self, other);
        return;
    }
    EventRecord record;
    record.label = m_code[size_t(index)].label;
    // A null self records id 0 and object -1.
    record.self = self ? self->i_id : 0;
    record.object = self ? self->i_objindex : -1;
    record.type = Current_Event_Type;
    record.subtype = Current_Event_Number;
    record.step = g_StepCounter;
    m_events.push_back(record);
    if (const Action& action = m_code[size_t(index)].action) action(self, other);
}

// --- Commands ----------------------------------------------------------------------------------------

CInstance* RunHarness::Create(int32_t object, float x, float y)
{
    // Null without a room or for an unknown object; otherwise the Create event runs at once,
    // before the instance is marked created.
    if (!Run_Room || !Object_Exists(object)) return nullptr;
    CInstance* inst = Run_Room->CreateInstance(x, y, object);
    PerformEventForInstance(inst, inst, EVENT_CREATE, 0);
    inst->i_created = true;
    return inst;
}

void RunHarness::Destroy(CInstance* instance)
{
    if (!instance || instance->i_destroyed) return;
    // Flagged before its Destroy event, so a second Destroy, even from inside that event, returns
    // at once; then it is marked and counted.
    instance->i_destroyed = true;
    PerformEventForInstance(instance, instance, EVENT_DESTROY, 0);
    instance->i_marked = true;
    ++g_InstancesDestroyed;
}

}  // namespace RunTest
