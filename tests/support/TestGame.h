#pragma once
// A small compiled test game.  It is what the real compiled game is to the
// runner, in miniature: its own link descriptor, variable and function name
// records, stack-trace head and a code table of compiled functions written
// the way the compiled game writes them.  Tests install it as the linked game
// and drive the runner with it.
//
// Code table (code index: entry):
//   0  qvl_Script_scr_add              script: argument0 + argument1; assigns
//                                      its local copy of argument0 afterwards
//   1  qvl_Object_obj_test_Create_0    event: calls scr_add(2, 3) directly and
//                                      hands the sum to the built-in tg_log
//   2  qvl_GlobalScript_init           global initialisation code
//   3  qvl_Script_scr_trace            script: records the stack-trace chain
//                                      and calls scr_add through script_execute
//
// Scripts of its game data (TestGame_BuildImage): slot 0 scr_add (code 0),
// slot 1 empty, slot 2 scr_trace (code 3); one global initialisation entry
// (code 2).  Extension functions: ext_ping (index 0).

#include <cstdint>
#include <string>
#include <vector>

#include "Files/Code/Code_GameData.h"
#include "Files/Code/Code_Main.h"

// Name records of the test game, as its compiled code reads them.
namespace TestGame {
// Variables: two built-ins, two user variables, and a second record of "hp"
// (two compiled files naming the same variable).
extern LinkNameRecord var_x, var_score, var_hp, var_ammo, var_hp_again;
// Functions: two scripts, an extension function, two built-ins and a name
// the runner does not know.
extern LinkNameRecord fn_scr_add, fn_scr_trace, fn_ext_ping, fn_tg_log, fn_script_execute, fn_no_such_function;

enum Code { CODE_SCR_ADD = 0, CODE_OBJ_CREATE = 1, CODE_GLOBAL_INIT = 2, CODE_SCR_TRACE = 3, CODE_COUNT = 4 };

constexpr int kGlobalSlots = 3;
constexpr int kInstanceSlots = 5;

// What the compiled code did, for tests to check.
struct Record {
    int globalInitRuns = 0;
    CInstance* globalInitSelf = nullptr;
    std::vector<double> logged;                 // values passed to tg_log
    std::vector<std::string> traceNames;        // chain seen by scr_trace, innermost first
    std::vector<int> traceLines;
    double scriptExecuteResult = 0;             // what scr_trace got from script_execute
    int currentArgumentCount = -1;              // the current argument count inside scr_trace
    RValue* currentArguments = nullptr;         // the current arguments inside scr_trace
};
extern Record record;

// The game's own stack-trace head (word 8 of its descriptor).
extern StackTraceNode* stackTraceHead;

// The game's fill function.
void LinkDescriptorFill(LinkDescriptor* d);

// Registers the built-ins the test game calls: tg_log (one real, recorded)
// and script_execute (runs a script with the remaining arguments).
void RegisterBuiltins();

// The test game's data file, made by the game data writer: its scripts and
// global initialisation list (offsets in it are file offsets).
struct Image {
    std::vector<uint8_t> bytes;
    size_t scptOffset = 0, scptSize = 0;
    size_t globOffset = 0, globSize = 0;
    GameDataSpan Span() const { return GameDataSpan{bytes.data(), bytes.size()}; }
    const uint8_t* Scpt() const { return bytes.data() + scptOffset; }
    const uint8_t* Glob() const { return bytes.data() + globOffset; }
};
Image BuildImage();

// An image whose SCPT chunk holds the given slots ({name, code index}; a null
// name is an empty slot).
Image BuildScriptImage(const std::vector<std::pair<const char*, int32_t>>& slots);

// Start-up as the runner does it, with the test game linked: constants,
// built-in variables, the test built-ins, the extension names, the link, the
// script and global initialisation chunks and the name resolution.  Does not
// run Script_Prepare.  Returns false when a step fails.
bool Load();
// Frees everything Load (and the tests) made, so that each test ends clean.
void Unload();
// Puts every record id back to -2 (never written) and clears `record`.
void Reset();
}  // namespace TestGame
