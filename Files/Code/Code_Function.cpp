#include "Files/Code/Code_Function.h"

#include <cstring>

#include "Platform/MemoryManager.h"

namespace {
BuiltinFunctionEntry* g_functions = nullptr;
int g_count = 0;
int g_capacity = 0;
}  // namespace

const char* g_CurrentBuiltinName = "";

void Code_Function_Add(const char* name, BuiltinRoutine routine, int argc)
{
    if (g_count >= g_capacity) {
        g_capacity += 500;
        MEM_RESIZE(&g_functions, size_t(g_capacity) * sizeof(BuiltinFunctionEntry));
    }
    BuiltinFunctionEntry& e = g_functions[g_count++];
    memset(e.name, 0, sizeof e.name);
    if (name) strncpy(e.name, name, sizeof e.name - 1);
    e.routine = routine;
    e.argc = argc;
}

void Code_Function_Replace(const char* name, BuiltinRoutine routine)
{
    if (!name) return;
    for (int i = 0; i < g_count; ++i) {
        if (strcmp(g_functions[i].name, name) == 0) {
            g_functions[i].routine = routine;
            return;
        }
    }
}

// Stand-in for the full lookup (scripts and extension functions first) that
// the compiled-code link builds on: built-ins only.
bool Code_Function_Find(const char* name, int* id)
{
    *id = -1;
    if (!name || !*name) return false;
    for (int i = 0; i < g_count; ++i) {
        if (strcmp(g_functions[i].name, name) == 0) {
            *id = i;
            return true;
        }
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
}

int Code_Function_Count() { return g_count; }
int Code_Function_Capacity() { return g_capacity; }
const BuiltinFunctionEntry* Code_Function_Table() { return g_functions; }
