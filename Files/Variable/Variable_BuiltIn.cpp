/*
 * Keeps the built-in variable table, a fixed array that Variable_BuiltIn_Add fills in order, so
 * each entry's index is its id. Init clears and refills it from the list macros, the lookups read
 * it by name or index, and FreeAll empties it.
 */
#include "Files/Variable/Variable_BuiltIn.h"

#include <cstring>

#include "Files/Function/Function_Kesh.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Variable/Variable_Instance.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

namespace {
BuiltinVariableEntry g_entries[BUILTIN_VARIABLE_CAPACITY];
int g_count = 0;

// Walks every slot up to the capacity, not only the first g_count, freeing each name and zeroing
// the entry so that a later Add starts from an empty slot.
void ClearEntries()
{
    for (BuiltinVariableEntry& e : g_entries) {
        MEM_FREE(e.name);
        e = BuiltinVariableEntry{};
    }
    g_count = 0;
}
}  // namespace

void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter)
{
    if (g_count >= BUILTIN_VARIABLE_CAPACITY) {
        Mac_ShowErrorBox("INTERNAL ERROR: Adding too many variables");
        return;
    }
    BuiltinVariableEntry& e = g_entries[g_count];
    MEM_FREE(e.name);
    e.name = String_Duplicate(name);
    e.getter = getter;
    e.setter = setter;
    e.settable = setter != nullptr;
    ++g_count;
}

int Variable_BuiltIn_Find(const char* name)
{
    if (!name) return -1;
    for (int i = 0; i < g_count; ++i)
        if (g_entries[i].name && strcmp(g_entries[i].name, name) == 0) return i;
    return -1;
}

const char* Variable_BuiltIn_GetName(int index)
{
    if (index < 0 || index >= g_count || !g_entries[index].name) return "<unknown built-in variable>";
    return g_entries[index].name;
}

const BuiltinVariableEntry* Variable_BuiltIn_Get(int index)
{
    if (index < 0 || index >= g_count) return nullptr;
    return &g_entries[index];
}

int Variable_BuiltIn_Count() { return g_count; }

// Each macro turns one list item into an Add call. The read-only form passes a null setter, which
// leaves the entry not settable.
#define REGISTER_RW(name, Fn) Variable_BuiltIn_Add(name, GV_##Fn, SV_##Fn);
#define REGISTER_RO(name, Fn) Variable_BuiltIn_Add(name, GV_##Fn, nullptr);

void Variable_BuiltIn_Init()
{
    ClearEntries();
    // The order fixes the ids: the instance list first, then the global list, whose shared names
    // become full entries calling the same accessors, then the platform variables.
    VARIABLE_BUILTIN_INSTANCE_LIST(REGISTER_RW, REGISTER_RO)
    VARIABLE_BUILTIN_GLOBAL_LIST(REGISTER_RW, REGISTER_RO, REGISTER_RW)
    Kesh_Functions_Variables();
}

void Variable_BuiltIn_FreeAll()
{
    ClearEntries();
    Variable_Global_FreeMarks();
}
