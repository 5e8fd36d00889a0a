#include "Files/Code/Code_Function.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "Files/Code/Code_Main.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"

namespace {
BuiltinFunctionEntry* g_functions = nullptr;
int g_count = 0;
int g_capacity = 0;
// Name -> first index of that name, kept beside the table so that linking a
// game's few hundred names does not scan two thousand entries each.
std::unordered_map<std::string, int> g_index;
}  // namespace

const char* g_CurrentBuiltinName = "";

void Code_Function_Add(const char* name, BuiltinRoutine routine, int argc)
{
    if (g_count >= g_capacity) {
        g_capacity += 500;
        MEM_RESIZE(&g_functions, size_t(g_capacity) * sizeof(BuiltinFunctionEntry));
    }
    int index = g_count++;
    BuiltinFunctionEntry& e = g_functions[index];
    memset(e.name, 0, sizeof e.name);
    if (name) strncpy(e.name, name, sizeof e.name - 1);
    e.routine = routine;
    e.argc = argc;
    g_index.emplace(e.name, index);  // keeps the first entry of a name
}

void Code_Function_Replace(const char* name, BuiltinRoutine routine)
{
    if (!name) return;
    auto it = g_index.find(name);
    if (it != g_index.end()) g_functions[it->second].routine = routine;
}

static int BuiltinIndex(const char* name)
{
    auto it = g_index.find(name);
    return it == g_index.end() ? -1 : it->second;
}

bool Code_Function_Find(const char* name, int* id)
{
    *id = -1;
    if (!name || !*name) return false;
    int index = Script_Find(name);
    if (index >= 0) {
        *id = FUNCTION_ID_SCRIPT + index;
        return true;
    }
    index = Extension_FindFunction(name);
    if (index >= 0) {
        *id = FUNCTION_ID_EXTENSION + index;
        return true;
    }
    // In bytecode mode script_execute takes its script from the arguments;
    // compiled code calls the ordinary built-in.
    if (!g_CompiledCodeMode && strcmp(name, "script_execute") == 0) {
        *id = FUNCTION_ID_SCRIPT_EXECUTE;
        return true;
    }
    index = BuiltinIndex(name);
    if (index >= 0) {
        *id = index;
        return true;
    }
    return false;
}

void Code_Function_GetEntry(int index, const char** name, BuiltinRoutine* routine, int* argc)
{
    if (index < 0 || index >= g_count) return;
    *name = g_functions[index].name;
    *routine = g_functions[index].routine;
    *argc = g_functions[index].argc;
}

void Code_Function_Free()
{
    MEM_FREE(g_functions);
    g_functions = nullptr;
    g_count = 0;
    g_capacity = 0;
    g_index.clear();
}

int Code_Function_Count() { return g_count; }
int Code_Function_Capacity() { return g_capacity; }
const BuiltinFunctionEntry* Code_Function_Table() { return g_functions; }
