/*
 * Builds a miniature compiled game that runner tests link against. It provides name records that
 * the link fills with ids, a four-entry table of compiled functions written by hand, and a game
 * data image that lists its scripts and global initialisation. Load wires these into the runner in
 * a fixed order: built-ins and extension names, then the link, then the SCPT and GLOB chunks, and
 * name resolution last. Unload frees that state and ends with Reset. The compiled functions report
 * what they saw through the shared `record`, and they push Frame nodes onto the game's own
 * stack-trace head, which the descriptor hands to the runner.
 */
#include "TestGame.h"

#include <cstring>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Code/VM_Exec.h"
#include "support/ExtensionTestLib.h"
#include "Files/Option/Option_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/Support_Various.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"
#include "tools/gamedata/Writer.h"

namespace TestGame {

// An id of -2 marks a record the link has not written; Reset puts every record back to it.
LinkNameRecord var_x{"x", -2};
LinkNameRecord var_score{"score", -2};
LinkNameRecord var_hp{"hp", -2};
LinkNameRecord var_ammo{"ammo", -2};
LinkNameRecord var_hp_again{"hp", -2};

LinkNameRecord fn_scr_add{"scr_add", -2};
LinkNameRecord fn_scr_trace{"scr_trace", -2};
LinkNameRecord fn_ext_ping{"ext_ping", -2};
LinkNameRecord fn_tg_log{"tg_log", -2};
LinkNameRecord fn_script_execute{"script_execute", -2};
LinkNameRecord fn_no_such_function{"no_such_function", -2};

Record record;
StackTraceNode* stackTraceHead = nullptr;

namespace {
// Both lists end in nullptr; Reset walks them up to it, and LinkDescriptorFill passes them to the
// runner as they are.
LinkNameRecord* const g_variableNames[] = {&var_x, &var_score, &var_hp, &var_ammo, &var_hp_again, nullptr};
LinkNameRecord* const g_functionNames[] = {&fn_scr_add,  &fn_scr_trace,      &fn_ext_ping,        &fn_tg_log,
                                           &fn_script_execute, &fn_no_such_function, nullptr};

// The compiled game keeps one stack-trace node per function on its stack,
// linked in front of its own head.
struct Frame {
    StackTraceNode node;
    // Construction pushes the node and destruction pops it, so nested calls unwind in reverse
    // order. Callers set node.line before each call, so a trace taken inside a callee shows the
    // calling line.
    explicit Frame(const char* name)
    {
        node.previous = stackTraceHead;
        node.name = name;
        node.line = 1;
        stackTraceHead = &node;
    }
    ~Frame() { stackTraceHead = node.previous; }
};

// A null value reads as 0, so a missing argument counts as zero.
double Real(const RValue* v) { return v ? RValue_ToReal(v) : 0.0; }

// Calls a built-in by its function id the way the compiled game does: the
// argument values are handed over as they are (no references taken), the
// result starts undefined and the built-in's name is current during the call.
// (The runner's call bridge does the same once it exists.)
RValue* CallBuiltin(CInstance* self, CInstance* other, RValue* result, int argc, int id, RValue** args)
{
    const char* name = nullptr;
    BuiltinRoutine routine = nullptr;
    int expected = 0;
    // The expected argument count is fetched but not checked here; an id with no routine leaves
    // result released and skips the call.
    Code_Function_GetEntry(id, &name, &routine, &expected);
    RValue_Release(result);
    if (!routine) return result;
    // A negative argc gives an empty vector; the copies are plain struct copies and are not
    // released afterwards.
    std::vector<RValue> values(size_t(argc > 0 ? argc : 0));
    for (int i = 0; i < argc; ++i) values[size_t(i)] = *args[i];
    // The previous name is saved and put back, so a built-in that calls another built-in gets its
    // own name back on return.
    const char* previous = g_CurrentBuiltinName;
    g_CurrentBuiltinName = name;
    routine(result, self, other, argc, values.data());
    g_CurrentBuiltinName = previous;
    return result;
}

RValue* qvl_Script_scr_add(CInstance*, CInstance*, RValue* result, int argc, RValue** args)
{
    Frame frame("qvl_Script_scr_add");
    LocalArgumentsScope locals(argc, args);
    frame.node.line = 2;
    // Arguments that were not passed count as 0. For example, the Create event passes 2 and 3 and
    // gets 5, and scr_trace's script_execute passes 10 and 20 and gets 30.
    double sum = (argc > 0 ? Real(locals.record.args[0]) : 0) + (argc > 1 ? Real(locals.record.args[1]) : 0);
    RValue_SetReal(result, sum);
    frame.node.line = 3;
    // argument0 = "changed": only the script's own copy changes.
    if (argc > 0) RValue_SetString(locals.record.args[0], "changed");
    return result;
}

void qvl_Object_obj_test_Create_0(CInstance* self, CInstance* other)
{
    Frame frame("qvl_Object_obj_test_Create_0");
    // scr_add is called directly, not through the runner, and its 5 reaches tg_log, which appends
    // 5 to record.logged.
    RValue a = RValue_MakeReal(2), b = RValue_MakeReal(3), sum = RValue_MakeUndefined();
    RValue* args[2] = {&a, &b};
    frame.node.line = 4;
    qvl_Script_scr_add(self, other, &sum, 2, args);
    RValue ignored = RValue_MakeUndefined();
    RValue* logArgs[1] = {&sum};
    frame.node.line = 5;
    // Uses the id that the link wrote into fn_tg_log.
    CallBuiltin(self, other, &ignored, 1, fn_tg_log.id, logArgs);
    RValue_Release(&ignored);
    RValue_Release(&sum);
}

void qvl_GlobalScript_init(CInstance* self, CInstance*)
{
    Frame frame("qvl_GlobalScript_init");
    // Counting the runs lets a test see how many times global initialisation ran and with which
    // self.
    ++record.globalInitRuns;
    record.globalInitSelf = self;
}

RValue* qvl_Script_scr_trace(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    Frame frame("qvl_Script_scr_trace");
    frame.node.line = 7;
    // Captures the runner's current-argument globals while this script is running.
    record.currentArgumentCount = g_CurrentArgumentCount;
    record.currentArguments = g_pCurrentArguments;
    record.traceNames.clear();
    record.traceLines.clear();
    for (StackTraceNode* n = *g_ppStackTraceHead; n; n = n->previous) {
        record.traceNames.emplace_back(n->name ? n->name : "");
        record.traceLines.push_back(n->line);
    }
    // script_execute(scr_add, 10, 20)
    RValue script = RValue_MakeReal(fn_scr_add.id - 100000), ten = RValue_MakeReal(10), twenty = RValue_MakeReal(20);
    RValue* callArgs[3] = {&script, &ten, &twenty};
    RValue got = RValue_MakeUndefined();
    CallBuiltin(self, other, &got, 3, fn_script_execute.id, callArgs);
    // scr_add returns 10 + 20, so 30 is recorded here.
    record.scriptExecuteResult = Real(&got);
    RValue_Release(&got);
    // The result is the number of arguments scr_trace received.
    RValue_SetReal(result, double(argc));
    (void)args;
    return result;
}

// The order must match the Code enum, because BaseGame adds the names in this order and the
// image's code indices refer to these positions.
const CompiledCodeEntry g_codeTable[CODE_COUNT] = {
    COMPILED_SCRIPT("qvl_Script_scr_add", qvl_Script_scr_add),
    COMPILED_EVENT("qvl_Object_obj_test_Create_0", qvl_Object_obj_test_Create_0),
    COMPILED_EVENT("qvl_GlobalScript_init", qvl_GlobalScript_init),
    COMPILED_SCRIPT("qvl_Script_scr_trace", qvl_Script_scr_trace),
};

void F_TgLog(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The result is -1 when the argument count is wrong, and 0 after the value is recorded; the
    // val write relies on SetReal having made the result a real.
    RValue_SetReal(result, -1);
    if (argc != 1) return;
    record.logged.push_back(Argument_GetReal(args, 0));
    result->val = 0;
}

// script_execute(script, arguments...): the arguments are copied, because the
// script consumes what it is given.
void F_ScriptExecute(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // With no arguments the result is left untouched; otherwise the script gets argc - 1 copies,
    // or nullptr when there are none.
    if (argc < 1) return;
    std::vector<RValue> copies(size_t(argc - 1));
    for (int i = 1; i < argc; ++i) RValue_Copy(&copies[size_t(i - 1)], &args[i]);
    Script_Execute(Argument_GetInt32(args, 0), self, other, argc - 1, result, copies.empty() ? nullptr : copies.data());
    for (RValue& v : copies) RValue_Release(&v);
}

// The test game as the game data writer's model: its code entries in the
// compiled table's order.
gdw::Game BaseGame()
{
    gdw::Game game;
    for (const CompiledCodeEntry& e : g_codeTable) game.AddCode(e.name);
    return game;
}

Image ImageOf(const gdw::Game& game)
{
    gdw::Output out = gdw::Write(game);
    Image image;
    image.bytes = std::move(out.bytes);
    // A chunk the writer did not emit keeps offset and size 0.
    if (const gdw::ChunkInfo* c = out.layout.Find("SCPT")) {
        image.scptOffset = c->payload;
        image.scptSize = c->size;
    }
    if (const gdw::ChunkInfo* c = out.layout.Find("GLOB")) {
        image.globOffset = c->payload;
        image.globSize = c->size;
    }
    return image;
}
}  // namespace

void LinkDescriptorFill(LinkDescriptor* d)
{
    // The descriptor carries no game data; the image reaches the runner through Script_Load
    // instead. The head's address is passed so that the runner and Frame share one head.
    d->gameData = nullptr;
    d->gameDataSize = 0;
    d->globalSlotCount = kGlobalSlots;
    d->instanceSlotCount = kInstanceSlots;
    d->codeCount = CODE_COUNT;
    d->variableNames = g_variableNames;
    d->functionNames = g_functionNames;
    d->codeTable = g_codeTable;
    d->stackTraceHead = &stackTraceHead;
}

void RegisterBuiltins()
{
    // These names match the fn_tg_log and fn_script_execute records.
    Code_Function_Add("tg_log", F_TgLog, 1);
    Code_Function_Add("script_execute", F_ScriptExecute, -1);
}

Image BuildScriptImage(const std::vector<std::pair<const char*, int32_t>>& slots)
{
    gdw::Game game = BaseGame();
    // A null name adds an empty slot, so later scripts keep their slot numbers; for example,
    // {{"a",0},{nullptr,0},{"b",3}} gives slot 0, an empty slot 1 and slot 2.
    for (const auto& slot : slots) {
        if (slot.first)
            game.AddScript(slot.first, slot.second);
        else
            game.scripts.emplace_back(std::nullopt);
    }
    return ImageOf(game);
}

Image BuildImage()
{
    gdw::Game game = BaseGame();
    game.AddScript("scr_add", CODE_SCR_ADD);
    game.scripts.emplace_back(std::nullopt);
    game.AddScript("scr_trace", CODE_SCR_TRACE);
    game.globalInit.push_back(CODE_GLOBAL_INIT);
    return ImageOf(game);
}

void Reset()
{
    for (LinkNameRecord* const* r = g_variableNames; *r; ++r) (*r)->id = -2;
    for (LinkNameRecord* const* r = g_functionNames; *r; ++r) (*r)->id = -2;
    record = Record{};
    stackTraceHead = nullptr;
}

bool Load()
{
    // Reset runs first, so ids and records left by an earlier test do not leak into this load.
    // Each failing step returns false at once, without undoing the steps before it.
    Reset();
    Clock_Init();
    Code_Constant_Init();
    Variable_BuiltIn_Init();
    RegisterBuiltins();
    RunnerTest::LoadExtensionNames({"ext_ping"});
    Code_Link_SetProvider(LinkDescriptorFill);
    if (!Code_Link_Load()) return false;
    Image image = BuildImage();
    if (!Script_Load(image.Scpt(), image.scptSize, image.Span())) return false;
    if (!Script_LoadGlobalInit(image.Glob(), image.globSize)) return false;
    Code_Link_ResolveNames();
    return true;
}

void Unload()
{
    Script_FreeAll();
    Code_Main_Free();
    Code_Link_SetProvider(nullptr);
    Code_Variable_Free();
    Code_Constant_Free();
    Variable_BuiltIn_FreeAll();
    Code_Function_Free();
    DsGrid_FreeAll();
    RunnerTest::LoadExtensionNames({});
    Options_StandIn_SetConstants(nullptr, 0);
    // The last error string is released and nulled, so the next test does not see it.
    if (g_pLastError) {
        RefString_Release(g_pLastError);
        g_pLastError = nullptr;
    }
    Reset();
}

}  // namespace TestGame
