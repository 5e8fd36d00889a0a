#pragma once
// The built-in function registry.  A built-in's index in the table is its
// function id (0..99999); scripts are 100000 + index, extension functions
// 500000 + index, -1 unknown.
//
// Each area registers its group of built-ins at start-up, before the game
// data is linked:
//     void InitFooFunctions() {
//         Code_Function_Add("foo_create", F_FooCreate, 2);
//         Code_Function_Add("foo_log", F_FooLog, -1);   // any number of arguments
//     }
// A routine sets its result's default first, then checks its arguments:
//     void F_FooCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)

#include <cstdint>

#include "Files/Code/RValue.h"

class CInstance;

// The one signature of every built-in: the caller has made `result` real 0.
typedef void (*BuiltinRoutine)(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

struct BuiltinFunctionEntry {
    char name[64];
    BuiltinRoutine routine;
    int32_t argc;  // -1: any number
};

constexpr int FUNCTION_ID_SCRIPT = 100000;
constexpr int FUNCTION_ID_SCRIPT_EXECUTE = 499999;
constexpr int FUNCTION_ID_EXTENSION = 500000;

// Appends an entry; a full table grows by 500 entries.
void Code_Function_Add(const char* name, BuiltinRoutine routine, int argc);
// Gives the first entry of that name a new routine; unknown names change nothing.
void Code_Function_Replace(const char* name, BuiltinRoutine routine);
// The id of a name: a script of that name (100000 + index), else an extension
// function (500000 + index), else (bytecode mode only) "script_execute" as
// 499999, else a built-in (exact, case-sensitive, first registered).  A null,
// empty or unknown name gives id -1 and false.
bool Code_Function_Find(const char* name, int* id);
// The outputs are left unchanged for an index outside 0 .. count - 1.
void Code_Function_GetEntry(int index, const char** name, BuiltinRoutine* routine, int* argc);
void Code_Function_Free();

int Code_Function_Count();
int Code_Function_Capacity();
const BuiltinFunctionEntry* Code_Function_Table();

// The name of the built-in being called, for the argument readers' messages.
extern const char* g_CurrentBuiltinName;
