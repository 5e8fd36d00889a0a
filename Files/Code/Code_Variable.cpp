/*
 * Maps variable names to numeric ids and back, in two forms. In the plain form, Code_Variable_Find
 * appends each new user name to one growing list and indexes it by hash. In the scoped form,
 * Code_Variable_Init sizes separate global and instance tables, Code_Variable_SetName fills their
 * slots and marks the matching index stale, and FindIn rebuilds that index lazily on the next
 * lookup. Code_Variable_LoadLocals keeps one name list per code entry, Code_Variable_GetName turns
 * an id and scope back into a name for messages, and Code_Variable_Free drops every table and
 * returns to the plain form.
 */
#include "Files/Code/Code_Variable.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/MemoryManager.h"

namespace {
// A static string returned for any id or slot without a name; callers must not free it.
const char* const kUnknown = "<unknown variable>";

// Plain form: the user variable names; a name's slot is its position.
char** g_userNames = nullptr;
// The user list grows by doubling, starting at 256 entries, and g_userIndex maps each name to its
// slot. Its keys are std::string copies, so they do not depend on g_userNames.
int g_userCount = 0;
int g_userCapacity = 0;
std::unordered_map<std::string, int> g_userIndex;

// Scoped form.
bool g_scoped = false;
char** g_globalNames = nullptr;
int g_globalCount = 0;
char** g_instanceNames = nullptr;
int g_instanceCount = 0;

// One list per code entry of the local-name chunk. codeName and each name are duplicated and
// owned, and FreeLocalList releases them.
struct LocalNameList {
    char* codeName;
    int count;
    char** names;
};
std::vector<LocalNameList> g_localLists;

// Takes the pointer and count by reference and resets both, so a later Init or Find starts from an
// empty table.
void FreeNameArray(char**& names, int& count)
{
    for (int i = 0; i < count; ++i) MEM_FREE(names[i]);
    MEM_FREE(names);
    names = nullptr;
    count = 0;
}

void FreeLocalList(LocalNameList& list)
{
    MEM_FREE(list.codeName);
    FreeNameArray(list.names, list.count);
}

void FreeLocalLists()
{
    for (LocalNameList& list : g_localLists) FreeLocalList(list);
    g_localLists.clear();
}

// Name lookups of the scoped tables go through an index (the lowest slot of
// each name), rebuilt after the table changes: the script object model asks
// for a name on every property miss.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct NameIndex {
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> slots;
    bool stale = true;
};
NameIndex g_globalIndex;
NameIndex g_instanceIndex;

// Returns a slot (not an id), or -1 for a null or missing name. The rebuild runs from the highest
// slot down, so a duplicated name ends up mapped to its lowest slot: "x" at slots 5 and 2 stores 5
// first, then 2 overwrites it. Unnamed slots are skipped.
int FindIn(char* const* names, int count, NameIndex& index, const char* name)
{
    if (!name) return -1;
    if (index.stale) {
        index.slots.clear();
        for (int i = count - 1; i >= 0; --i)
            if (names[i]) index.slots[names[i]] = i;
        index.stale = false;
    }
    // The transparent hash and std::equal_to<> let the lookup take a string_view without building
    // a std::string for each query.
    auto it = index.slots.find(std::string_view(name));
    return it == index.slots.end() ? -1 : it->second;
}

const char* EntryOf(char* const* names, int count, int slot)
{
    // Out-of-range slots and unnamed slots both give kUnknown, so GetName never returns null.
    if (slot < 0 || slot >= count || !names[slot]) return kUnknown;
    return names[slot];
}
}  // namespace

int Code_Variable_Find(const char* name)
{
    if (!name) return -1;
    // Built-ins are checked first, so a built-in name never takes a user slot.
    int builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    auto it = g_userIndex.find(name);
    if (it != g_userIndex.end()) return VARIABLE_ID_USER + it->second;
    if (g_userCount >= g_userCapacity) {
        // On an empty table the capacity goes from 0 to 256 and the first name gets slot 0, id
        // 100000; the 257th name grows the capacity to 512.
        g_userCapacity = g_userCapacity ? g_userCapacity * 2 : 256;
        MEM_RESIZE(&g_userNames, size_t(g_userCapacity) * sizeof(char*));
    }
    int slot = g_userCount++;
    g_userNames[slot] = String_Duplicate(name);
    g_userIndex.emplace(name, slot);
    return VARIABLE_ID_USER + slot;
}

// Built-in names are never appended by Find, so they give -1 here.
int Code_Variable_FindExisting(const char* name)
{
    if (!name) return -1;
    auto it = g_userIndex.find(name);
    return it == g_userIndex.end() ? -1 : VARIABLE_ID_USER + it->second;
}

int Code_Variable_GetUserCount() { return g_userCount; }

// Frees any earlier scoped tables, clamps negative counts to 0 and ignores the local count. It
// switches to the scoped form even when both counts are 0, and leaves the plain user list
// untouched.
void Code_Variable_Init(int globalCount, int instanceCount, int /*localCount*/)
{
    FreeNameArray(g_globalNames, g_globalCount);
    FreeNameArray(g_instanceNames, g_instanceCount);
    g_globalIndex.stale = g_instanceIndex.stale = true;
    if (globalCount < 0) globalCount = 0;
    if (instanceCount < 0) instanceCount = 0;
    if (globalCount > 0) g_globalNames = static_cast<char**>(MEM_ALLOC(size_t(globalCount) * sizeof(char*), true));
    if (instanceCount > 0)
        g_instanceNames = static_cast<char**>(MEM_ALLOC(size_t(instanceCount) * sizeof(char*), true));
    g_globalCount = globalCount;
    g_instanceCount = instanceCount;
    g_scoped = true;
}

bool Code_Variable_IsScoped() { return g_scoped; }

static int StoreName(char** names, int count, const char* name, int index, const char* tableName)
{
    // The index comes from the game data: a record outside its table is
    // refused so that the load can report it.
    if (index < 0 || index >= count) {
        gMainConsole->Output("Code_Variable_SetName: %s variable %s has slot %d outside its table of %d\n",
                             tableName, name ? name : "(null)", index, count);
        return -1;
    }
    // Freeing the old name first lets a repeated record for the same slot replace it. Slot 3 gives
    // id 100003.
    MEM_FREE(names[index]);
    names[index] = String_Duplicate(name);
    return VARIABLE_ID_USER + index;
}

int Code_Variable_SetName(const char* name, int scope, int index)
{
    switch (scope) {
    case VARIABLE_SCOPE_SELF:
        // The index is marked stale even when StoreName refuses the record.
        g_instanceIndex.stale = true;
        return StoreName(g_instanceNames, g_instanceCount, name, index, "instance");
    case VARIABLE_SCOPE_GLOBAL:
        g_globalIndex.stale = true;
        return StoreName(g_globalNames, g_globalCount, name, index, "global");
    case VARIABLE_SCOPE_BUILTIN:
        return name ? Variable_BuiltIn_Find(name) : -1;
    default:
        // Other scopes have no table here, so the index is neither checked nor stored.
        return VARIABLE_ID_USER + index;
    }
}

int Code_Variable_FindName(CInstance* instance, const char* name)
{
    // The global table is used only for the global object with g_ObjectMode off. In object mode
    // even the global object searches the instance table.
    if (instance && instance == g_pGlobal && !g_ObjectMode)
        return FindIn(g_globalNames, g_globalCount, g_globalIndex, name);
    return FindIn(g_instanceNames, g_instanceCount, g_instanceIndex, name);
}

int Code_Variable_FindGlobal(const char* name) { return FindIn(g_globalNames, g_globalCount, g_globalIndex, name); }
int Code_Variable_FindInstance(const char* name)
{
    return FindIn(g_instanceNames, g_instanceCount, g_instanceIndex, name);
}

bool Code_Variable_LoadLocals(const uint8_t* payload, size_t size, const GameDataSpan& data)
{
    // Lists are built here and replace g_localLists only once the whole chunk has been read. On
    // failure, fail frees the partial lists and keeps the previous ones.
    std::vector<LocalNameList> lists;
    auto fail = [&lists](const char* what, long long n) {
        gMainConsole->Output("Code_Variable_LoadLocals: %s (%lld)\n", what, n);
        for (LocalNameList& list : lists) FreeLocalList(list);
        return false;
    };
    auto text = [&data](uint32_t offset, const char** out) {
        bool ok;
        *out = GameData_TextAt(data, offset, &ok);
        return ok;
    };

    if (!payload || size < 4) return fail("the local-name chunk is too short", static_cast<long long>(size));
    size_t pos = 0;
    int32_t listCount = GameData_ReadI32(payload);
    pos += 4;
    // Every list needs at least an 8-byte header, so the count cannot exceed the remaining bytes /
    // 8. A 20-byte chunk leaves 16 bytes after the count, allowing at most 2 lists.
    if (listCount < 0 || size_t(listCount) > (size - pos) / 8)
        return fail("bad list count", listCount);

    for (int32_t l = 0; l < listCount; ++l) {
        if (size - pos < 8) return fail("a list runs past the end of the chunk", l);
        int32_t localCount = GameData_ReadI32(payload + pos);
        uint32_t nameOffset = GameData_ReadU32(payload + pos + 4);
        pos += 8;
        // Each local takes 8 bytes, bounded the same way before any allocation.
        if (localCount < 0 || size_t(localCount) > (size - pos) / 8) return fail("bad local count in list", l);
        const char* codeName;
        if (!text(nameOffset, &codeName)) return fail("bad code entry name offset in list", l);

        LocalNameList list{String_Duplicate(codeName), localCount, nullptr};
        if (localCount > 0)
            list.names = static_cast<char**>(MEM_ALLOC(size_t(localCount) * sizeof(char*), true));
        // The list is pushed before its names are read, so fail also frees a partly filled list.
        lists.push_back(list);
        for (int32_t i = 0; i < localCount; ++i) {
            uint32_t localOffset = GameData_ReadU32(payload + pos + 4);  // the slot word before it is not kept
            pos += 8;
            const char* localName;
            if (!text(localOffset, &localName)) return fail("bad local name offset in list", l);
            lists.back().names[i] = String_Duplicate(localName);
        }
    }
    FreeLocalLists();
    // Old lists are released only after the new chunk has been fully read.
    g_localLists = std::move(lists);
    return true;
}

const char* Code_Variable_GetName(const char* codeName, int scope, int id)
{
    // Ids below 100000 go to the built-in table whatever the scope. In the plain form, the scope
    // is ignored.
    if (id < VARIABLE_ID_USER) return Variable_BuiltIn_GetName(id);
    int slot = id - VARIABLE_ID_USER;
    if (!g_scoped) return EntryOf(g_userNames, g_userCount, slot);
    switch (scope) {
    case VARIABLE_SCOPE_GLOBAL:
        return EntryOf(g_globalNames, g_globalCount, slot);
    case VARIABLE_SCOPE_LOCAL:
    case VARIABLE_SCOPE_LOCAL_2:
        if (!codeName) return kUnknown;
        // Searches linearly and uses the first list whose code name matches.
        for (const LocalNameList& list : g_localLists)
            if (list.codeName && strcmp(list.codeName, codeName) == 0) return EntryOf(list.names, list.count, slot);
        return kUnknown;
    case VARIABLE_SCOPE_SELF:
    case VARIABLE_SCOPE_INSTANCE_2:
    case VARIABLE_SCOPE_INSTANCE_3:
        return EntryOf(g_instanceNames, g_instanceCount, slot);
    default:
        // Scopes of 100000 or more are resolved in the instance-name table.
        if (scope >= 100000) return EntryOf(g_instanceNames, g_instanceCount, slot);
        return kUnknown;
    }
}

int Code_Variable_GlobalNameCount() { return g_scoped ? g_globalCount : g_userCount; }
const char* Code_Variable_GlobalName(int slot)
{
    // In the plain form, the single user list serves both the global and the instance listings.
    char** names = g_scoped ? g_globalNames : g_userNames;
    return slot >= 0 && slot < Code_Variable_GlobalNameCount() ? names[slot] : nullptr;
}
int Code_Variable_InstanceNameCount() { return g_scoped ? g_instanceCount : g_userCount; }
const char* Code_Variable_InstanceName(int slot)
{
    char** names = g_scoped ? g_instanceNames : g_userNames;
    return slot >= 0 && slot < Code_Variable_InstanceNameCount() ? names[slot] : nullptr;
}
int Code_Variable_LocalListCount() { return int(g_localLists.size()); }
const char* Code_Variable_LocalListName(int list)
{
    return list >= 0 && list < Code_Variable_LocalListCount() ? g_localLists[size_t(list)].codeName : nullptr;
}
int Code_Variable_LocalCount(int list)
{
    return list >= 0 && list < Code_Variable_LocalListCount() ? g_localLists[size_t(list)].count : 0;
}
const char* Code_Variable_LocalName(int list, int slot)
{
    // LocalCount returns 0 for a bad list index, so this slot check also rejects bad lists before
    // indexing g_localLists.
    if (slot < 0 || slot >= Code_Variable_LocalCount(list)) return nullptr;
    return g_localLists[size_t(list)].names[slot];
}

void Code_Variable_Free()
{
    // Resetting the capacity to 0 makes the next Find allocate 256 entries again, with slots
    // restarting at 0.
    FreeNameArray(g_userNames, g_userCount);
    g_userCapacity = 0;
    g_userIndex.clear();
    FreeNameArray(g_globalNames, g_globalCount);
    FreeNameArray(g_instanceNames, g_instanceCount);
    g_globalIndex.stale = g_instanceIndex.stale = true;
    FreeLocalLists();
    g_scoped = false;
}
