/*
 * Keeps the global table of path slots that path ids index, each slot owning one CPath and its
 * name. Both loaders clear the table first and then fill it: the chunk loader from offsets into
 * the game data, the stream loader from version 800 streams (each entry decompressed on its own)
 * or version 420 streams. Deleting a path empties its slot without removing it, and Path_Add and
 * Path_Duplicate always append, so they never shift or reuse ids. Path_Assign is the one call that
 * fills an empty slot.
 */
#include "Files/Path/Path_Main.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/Support/CStream.h"
#include "Platform/MemoryManager.h"

namespace {

// A null path marks an empty slot, whether deleted or never loaded.
struct PathSlot {
    CPath* path;
    char* name;  // memory-manager block, or null
};

std::vector<PathSlot> g_paths;

// Bounds only: the slot returned may still be empty.
PathSlot* Slot(int32_t index)
{
    if (index < 0 || size_t(index) >= g_paths.size()) return nullptr;
    return &g_paths[size_t(index)];
}

void FreeSlot(PathSlot& slot)
{
    // Both pointers are nulled after freeing, so a later Path_Clear or Path_Assign meets an empty
    // slot and frees nothing twice.
    CPath::Free(slot.path);
    MEM_FREE(slot.name);
    slot.path = nullptr;
    slot.name = nullptr;
}

char* CopyName(const char* text)
{
    // The copy includes the terminator; text must not be null, which Path_Load checks before
    // calling.
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(MEM_ALLOC(n, false));
    memcpy(copy, text, n);
    return copy;
}

// A new slot at the end holding a new empty path named after its index.
int32_t AddSlot()
{
    int32_t index = int32_t(g_paths.size());
    char name[256];
    // Index 3 gives the name "__newpath3".
    snprintf(name, sizeof(name), "__newpath%d", index);
    // push_back may move the slots, so callers look slots up again by index after this call.
    g_paths.push_back(PathSlot{new CPath(), String_Duplicate(name)});
    return index;
}

bool Damaged(const char* what, uint32_t slot)
{
    gMainConsole->Output("The path chunk is damaged: %s of path %u\n", what, slot);
    // Clears the whole table, so the paths loaded before the damage do not stay behind.
    Path_Clear();
    return false;
}

// One slot entry of the older table form: the present flag, the name and a
// path stream.
bool LoadSlotFromStream(CStream* stream, PathSlot& slot)
{
    // An absent entry leaves the slot empty and counts as success.
    if (!stream->ReadBoolean()) return true;
    slot.name = stream->ReadStringAlloc();
    // The slot owns the path even if its stream fails, so Path_Clear frees it later.
    slot.path = new CPath();
    return slot.path->LoadFromStream(stream);
}

}  // namespace

void Path_Init() { Path_Clear(); }

void Path_Clear()
{
    for (PathSlot& slot : g_paths) FreeSlot(slot);
    g_paths.clear();
    g_paths.shrink_to_fit();
}

void Path_FreeAll() { Path_Clear(); }

bool Path_Load(const uint8_t* payload, size_t size, const GameDataSpan& data)
{
    Path_Clear();
    if (!payload || size < 4) {
        gMainConsole->Output("The path chunk is damaged: it holds %zu bytes\n", size);
        return false;
    }
    uint32_t count = GameData_ReadU32(payload);
    // Each path needs a 4-byte offset after the count, and dividing avoids overflow: a 12-byte
    // payload allows at most 2 paths.
    if (count > (size - 4) / 4) {
        gMainConsole->Output("The path chunk is damaged: it lists %u paths but holds %zu bytes\n", count, size);
        return false;
    }
    // All slots start empty, so entries with offset 0 stay empty.
    g_paths.assign(count, PathSlot{nullptr, nullptr});
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = GameData_ReadU32(payload + 4 + 4 * size_t(i));
        if (at == 0) continue;
        GameDataReader reader{data};
        uint32_t nameOffset = reader.U32(at);
        // The count sits 16 bytes into the record, the same word LoadFromChunk reads as the point
        // count.
        int32_t points = reader.I32(size_t(at) + 16);
        if (!reader.ok) return Damaged("the record", i);
        // Checks that the points LoadFromChunk will copy from byte 20 lie inside the data.
        if (points > 0 && !reader.Has(size_t(at) + 20, size_t(points) * sizeof(PathPoint)))
            return Damaged("the points", i);
        bool ok;
        const char* name = GameData_TextAt(data, nameOffset, &ok);
        if (!ok) return Damaged("the name", i);
        PathSlot& slot = g_paths[i];
        slot.path = new CPath();
        slot.path->LoadFromChunk(data.base + at);
        MEM_FREE(slot.name);
        slot.name = name ? CopyName(name) : nullptr;
    }
    return true;
}

bool Path_LoadFromStream(CStream* stream)
{
    Path_Clear();
    if (!stream) return false;
    int32_t version = stream->ReadInteger();
    if (version != 800 && version != 420) return false;
    int32_t count = stream->ReadInteger();
    // Every slot entry takes at least four bytes of the stream.
    int64_t left = int64_t(stream->GetSize()) - stream->GetPosition();
    // Four bytes per entry is the least any entry can take, which bounds the assign below before
    // huge counts allocate.
    if (count < 0 || int64_t(count) * 4 > left) return false;
    g_paths.assign(size_t(count), PathSlot{nullptr, nullptr});
    for (int32_t i = 0; i < count; ++i) {
        PathSlot& slot = g_paths[size_t(i)];
        if (version == 800) {
            CStream* entry = ZDecompressStream(stream);
            if (!entry) return false;
            bool ok = LoadSlotFromStream(entry, slot);
            // The entry stream is deleted before its result is checked, so it is freed on failure
            // too.
            CStream_Delete(entry);
            if (!ok) return false;
        } else if (!LoadSlotFromStream(stream, slot)) {
            return false;
        }
    }
    return true;
}

int32_t Path_GetCount() { return int32_t(g_paths.size()); }

bool Path_Exists(int32_t index)
{
    PathSlot* slot = Slot(index);
    return slot && slot->path;
}

CPath* Path_Get(int32_t index)
{
    PathSlot* slot = Slot(index);
    return slot ? slot->path : nullptr;
}

const char* Path_GetName(int32_t index)
{
    PathSlot* slot = Slot(index);
    // Empty or out-of-range slots give "<undefined>", and a path without a name gives "".
    if (!slot || !slot->path) return "<undefined>";
    return slot->name ? slot->name : "";
}

int32_t Path_Find(const char* name)
{
    if (!name) return -1;
    // Returns the lowest matching index.
    for (size_t i = 0; i < g_paths.size(); ++i) {
        // A path without a name (made by Path_Assign in an empty slot) is
        // never found by name.
        const PathSlot& slot = g_paths[i];
        if (slot.path && slot.name && strcmp(slot.name, name) == 0) return int32_t(i);
    }
    return -1;
}

int32_t Path_Add() { return AddSlot(); }

int32_t Path_Duplicate(int32_t index)
{
    if (!Path_Exists(index)) return -1;
    int32_t added = AddSlot();
    // Indexed again after AddSlot because the push may have moved the source slot; the copy keeps
    // its generated name, not the source's.
    g_paths[size_t(added)].path->Assign(g_paths[size_t(index)].path);
    return added;
}

bool Path_Delete(int32_t index)
{
    if (!Path_Exists(index)) return false;
    // The slot stays in the table, so later indices keep their places.
    FreeSlot(g_paths[size_t(index)]);
    return true;
}

bool Path_Assign(int32_t target, int32_t source)
{
    // The target needs only to be in range; an empty one gets a new path with no name.
    if (!Path_Exists(source) || !Slot(target)) return false;
    if (target == source) {
        Error_Report("ERROR: Can not assign a path to itself!", false);
        return false;
    }
    PathSlot& slot = g_paths[size_t(target)];
    if (!slot.path) slot.path = new CPath();
    slot.path->Assign(g_paths[size_t(source)].path);
    return true;
}
