/*
 * Keeps the global sprite table, which is a name array and a sprite array side by side, a live
 * count and a capacity, plus a hash index from name to slot. Sprite_Load fills slots from a chunk
 * of record offsets in the game data. Run-time additions take a slot at the end through NewSlot,
 * then load a local image, a vector file, or start an HTTP download whose callback decodes JPEG,
 * GIF or PNG into the slot it reserved. After every change of a slot's sprite, Bind points the
 * sprite's index and name back at that slot. A failed addition lowers the count so that the next
 * addition takes the same slot.
 */
#include "Files/Sprite/Sprite_Main.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"
#include "Platform/NameHashMap.h"

namespace {

// Prefix for every console message about a malformed sprite chunk.
const char kDamaged[] = "The game data file is damaged";

// The table.  Both arrays hold `allocated` entries; slots from `count` on
// are past the end of the table but may still hold the sprite and name of a
// failed addition, which the next addition at that index replaces (the name
// index keeps answering that index for the name meanwhile).
char** g_names = nullptr;
CSprite** g_slots = nullptr;
// Indices below g_count are table indices, yet a slot below it can hold null after a delete or a
// zero record offset.
int32_t g_count = 0;
int32_t g_allocated = 0;

// Made before the program's main code runs; its entries are freed at exit.
NameHashMap g_nameIndex(128);

void EnsureSlots(int32_t n)
{
    // The table only grows; a smaller request changes nothing.
    if (n <= g_allocated) return;
    MEM_RESIZE(&g_names, size_t(n) * sizeof(char*));
    MEM_RESIZE(&g_slots, size_t(n) * sizeof(CSprite*));
    // New slots start null, so ReleaseSlot, FreeTable and ValidSlot treat them as empty.
    for (int32_t i = g_allocated; i < n; ++i) {
        g_names[i] = nullptr;
        g_slots[i] = nullptr;
    }
    g_allocated = n;
}

// Deletes the sprite and name held at a slot; the name leaves the name
// index when it is what the index answers for that slot.
void ReleaseSlot(int32_t i)
{
    // Out-of-range indices are ignored.
    if (i < 0 || i >= g_allocated) return;
    if (g_names[i]) {
        // When another slot holds the same name and the index answers that slot, this slot's name
        // is freed but the index entry is left in place.
        if (g_nameIndex.Find(g_names[i]) == i) g_nameIndex.Remove(g_names[i]);
        MEM_FREE(g_names[i]);
        g_names[i] = nullptr;
    }
    // An empty slot deletes nothing.
    delete g_slots[i];
    g_slots[i] = nullptr;
}

void FreeTable()
{
    for (int32_t i = 0; i < g_allocated; ++i) {
        // Textures are freed before their sprite is deleted.
        if (g_slots[i]) g_slots[i]->FreeTextures();
        MEM_FREE(g_names[i]);
        delete g_slots[i];
    }
    MEM_FREE(g_names);
    MEM_FREE(g_slots);
    g_names = nullptr;
    g_slots = nullptr;
    g_count = g_allocated = 0;
    // Every key of the index was one of the names just freed.
    g_nameIndex.Clear();
}

// The sprite takes its slot's index and name.
void Bind(int32_t i)
{
    // An empty slot is left as it is. m_pName points at the table's own copy of the name, so it
    // lives only as long as the slot keeps that name.
    if (CSprite* s = g_slots[i]) {
        s->m_index = i;
        s->m_pName = g_names[i];
    }
}

// A new slot at the end of the table holding an empty sprite named `name`
// (taken over) or "__newsprite<index>"; the name goes into the index.
int32_t NewSlot(char* name = nullptr)
{
    // The slot is always at index g_count, which may be one left behind by a failed addition.
    const int32_t n = g_count;
    EnsureSlots(n + 1);
    ReleaseSlot(n);  // what a failed addition left here
    g_count = n + 1;
    if (!name) {
        char text[256];
        // Example: index 7 gives "__newsprite7".
        snprintf(text, sizeof text, "__newsprite%d", n);
        name = String_Duplicate(text);
    }
    g_names[n] = name;
    g_slots[n] = new CSprite();
    Bind(n);
    // The sprite is bound before its name is indexed, so it already knows its index when lookups
    // can reach it.
    g_nameIndex.Insert(name, n);
    return n;
}

bool IsAddress(const char* text) { return strncmp(text, "http://", 7) == 0 || strncmp(text, "https://", 8) == 0; }

bool IsVectorFile(const char* path)
{
    const char* dot = strrchr(path, '.');
    // The extension compare ignores case, so "a.QKS" counts; a path with no dot does not.
    return dot && strcasecmp(dot, ".qks") == 0;
}

void StartDownload(int32_t index, const char* address, int32_t frames, bool precise, bool transparent, bool smooth,
                   bool preload, int32_t xorigin, int32_t yorigin)
{
    // The request is freed by Sprite_ImageRequestFree through the HTTP context's user data.
    auto* request = static_cast<SpriteLoadRequest*>(MEM_ALLOC(sizeof(SpriteLoadRequest), true));
    *request = SpriteLoadRequest{index, frames, xorigin, yorigin,
                                 (precise ? 1 : 0) | (transparent ? 2 : 0) | (smooth ? 4 : 0) | (preload ? 8 : 0)};
    HTTP_Get(address, 0, Sprite_ImageLoaded, Sprite_ImageRequestFree, request);
}

// Deleted or never-filled slots fail the test, as do indices at or past the count.
bool ValidSlot(int32_t index) { return index >= 0 && index < g_count && g_slots[index]; }

}  // namespace

// --- Start-up and the end --------------------------------------------------------------------------

void Sprite_Clear() { FreeTable(); }

bool Sprite_Load(const uint8_t* payload, size_t size, const GameDataSpan& data)
{
    // At least the 4-byte sprite count is needed.
    if (!payload || size < 4) {
        gMainConsole->Output("%s: the sprite chunk is too short (%zu bytes)\n", kDamaged, size);
        return false;
    }
    const uint32_t n = GameData_ReadU32(payload);
    // The offset table must fit in the chunk after the count. Example: size 20 allows at most 4
    // sprites. The count must also fit an int32.
    if (n > (size - 4) / 4 || n > 0x7FFFFFFFu) {
        gMainConsole->Output("%s: the sprite chunk lists %u sprites but holds %zu bytes\n", kDamaged, n, size);
        return false;
    }
    // The count is set before any record is read; on a failure part-way, the later slots are left
    // as they were.
    EnsureSlots(int32_t(n));
    g_count = int32_t(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t offset = GameData_ReadU32(payload + 4 + 4 * size_t(i));
        // A zero offset means no sprite, and the slot is left unchanged.
        if (offset == 0) continue;
        if (offset >= data.size) {
            gMainConsole->Output("%s: sprite record %u (offset %u) lies outside the file\n", kDamaged, i, offset);
            return false;
        }
        CSprite* sprite = new CSprite();
        // One bad record fails the whole load; records already read stay in the table.
        if (!sprite->ReadRecord(data.base + offset, data)) {
            delete sprite;
            return false;
        }
        bool ok = true;
        // The record's first word is the offset of its name.
        const char* text = GameData_TextAt(data, GameData_ReadU32(data.base + offset), &ok);
        if (!ok) {
            gMainConsole->Output("%s: the name of sprite %u lies outside the file\n", kDamaged, i);
            delete sprite;
            return false;
        }
        if (!text) text = "";
        const size_t length = strlen(text);
        char* name = static_cast<char*>(MEM_ALLOC(length + 1, false));
        memcpy(name, text, length + 1);
        // Whatever the slot held before is freed before the new name and sprite take it.
        ReleaseSlot(int32_t(i));
        g_nameIndex.Insert(name, int32_t(i));
        g_names[i] = name;
        g_slots[i] = sprite;
        Bind(int32_t(i));
    }
    return true;
}

void Sprite_InitTextures()
{
    // Each live sprite gets its textures made before its page entries.
    for (int32_t i = 0; i < g_count; ++i) {
        if (CSprite* s = g_slots[i]) {
            s->CreateTextures();
            s->CreateTPageEntries();
        }
    }
}

void Sprite_FreeAll() { FreeTable(); }

void Sprite_EndStub() {}

// --- Queries -----------------------------------------------------------------------------------------

int32_t Sprite_GetCount() { return g_count; }

bool Sprite_Exists(int32_t index) { return ValidSlot(index); }

CSprite* Sprite_Get(int32_t index) { return ValidSlot(index) ? g_slots[index] : nullptr; }

const char* Sprite_GetName(int32_t index)
{
    // Invalid and nameless slots both give "<undefined>".
    return ValidSlot(index) && g_names[index] ? g_names[index] : "<undefined>";
}

int32_t Sprite_Find(const char* name) { return g_nameIndex.Find(name); }

int32_t Sprite_NameIndexCapacity() { return g_nameIndex.Capacity(); }

// --- Run-time sprites ------------------------------------------------------------------------------

int32_t Sprite_Add(const char* source, int32_t frames, bool precise, bool transparent, bool smooth, bool preload,
                   int32_t xorigin, int32_t yorigin)
{
    // A null source reserves no slot.
    if (!source) return -1;
    // The slot is reserved before loading, so a download has an index to report and fill.
    const int32_t n = NewSlot();
    if (IsAddress(source)) {
        // The index comes back at once, while the sprite stays empty until the download callback
        // decodes into it.
        StartDownload(n, source, frames, precise, transparent, smooth, preload, xorigin, yorigin);
        return n;
    }
    char path[1024];
    bool ok = LoadSave_Locate(source, path, sizeof path);
    if (ok) {
        CSprite* s = g_slots[n];
        ok = IsVectorFile(path) ? s->LoadVectorFile(path, xorigin, yorigin)
                                : s->LoadFromFile(path, frames, precise, transparent, smooth, preload, xorigin,
                                                  yorigin, !transparent);
        // Bind runs again after loading so the sprite's index and name match the slot.
        Bind(n);
    }
    if (!ok) {
        // The sprite and name stay past the count and keep their index entry until NewSlot
        // releases them.
        g_count = n;  // the next addition reuses the slot
        return -1;
    }
    return n;
}

bool Sprite_Replace(int32_t index, const char* source, int32_t frames, bool precise, bool transparent, bool smooth,
                    bool preload, int32_t xorigin, int32_t yorigin)
{
    // The slot itself may be empty; only the index range is checked here.
    if (index < 0 || index >= g_count || !source) return false;
    if (IsAddress(source)) {
        // An empty slot gets a sprite so that the callback's Sprite_Get finds one to fill.
        if (!g_slots[index]) {
            g_slots[index] = new CSprite();
            Bind(index);
        }
        StartDownload(index, source, frames, precise, transparent, smooth, preload, xorigin, yorigin);
        // A download always reports false here, since its result only arrives in the callback.
        return false;
    }
    char path[1024];
    if (!LoadSave_Locate(source, path, sizeof path)) return false;
    if (!g_slots[index]) g_slots[index] = new CSprite();
    // Replacement always loads through LoadFromFile; vector files are not recognised here.
    const bool ok = g_slots[index]->LoadFromFile(path, frames, precise, transparent, smooth, preload, xorigin,
                                                 yorigin, !transparent);
    Bind(index);
    // A slot emptied by a delete has no name to index.
    if (g_names[index]) g_nameIndex.Insert(g_names[index], index);
    return ok;
}

int32_t Sprite_AddAlpha(const char* file, int32_t frames, bool precise, bool preload, int32_t xorigin,
                        int32_t yorigin)
{
    if (!file) return -1;
    char path[1024];
    // The file is located before a slot is reserved, so a missing file costs no slot.
    if (!LoadSave_Locate(file, path, sizeof path)) return -1;
    const int32_t n = NewSlot();
    // The load is forced transparent and not smoothed.
    if (!g_slots[n]->LoadFromFile(path, frames, precise, true, false, preload, xorigin, yorigin, true)) {
        g_count = n;
        return -1;
    }
    Bind(n);
    return n;
}

bool Sprite_ReplaceAlpha(int32_t index, const char* file, int32_t frames, bool precise, bool preload,
                         int32_t xorigin, int32_t yorigin)
{
    if (index < 0 || index >= g_count || !file) return false;
    char path[1024];
    if (!LoadSave_Locate(file, path, sizeof path)) return false;
    if (!g_slots[index]) g_slots[index] = new CSprite();
    const bool ok = g_slots[index]->LoadFromFile(path, frames, precise, true, false, preload, xorigin, yorigin, true);
    Bind(index);
    return ok;
}

int32_t Sprite_AddEmpty() { return NewSlot(); }

// A null name becomes an empty name.
int32_t Sprite_AddNamed(const char* name) { return NewSlot(String_Duplicate(name ? name : "")); }

int32_t Sprite_Duplicate(int32_t index)
{
    if (!ValidSlot(index)) return -1;
    const int32_t n = NewSlot();
    CSprite* copy = g_slots[n];
    // The copy is made into a fresh slot, so the source is not changed.
    copy->Assign(g_slots[index]);
    // A copy with no bitmaps of its own, whose frames can be copied out of texture pages, rebuilds
    // its textures and page entries from those frames.
    if (copy->m_bitmaps.count == 0 && copy->CopyFramesFromTexturePages()) {
        copy->ReleasePageEntries();
        copy->CreateTextures();
        copy->CreateTPageEntries();
    }
    Bind(n);
    return n;
}

bool Sprite_Assign(int32_t destination, int32_t source)
{
    // The destination may be an empty slot below the count; the source must hold a sprite.
    if (destination < 0 || destination >= g_count || !ValidSlot(source)) return false;
    // A sprite assigned to itself is already a copy of itself.
    if (destination == source) return true;
    if (!g_slots[destination]) g_slots[destination] = new CSprite();
    g_slots[destination]->Assign(g_slots[source]);
    Bind(destination);
    return true;
}

bool Sprite_Delete(int32_t index)
{
    if (!ValidSlot(index)) return false;
    // The count is unchanged; the slot stays null, so later queries treat it as missing.
    ReleaseSlot(index);
    return true;
}

// --- Downloads ---------------------------------------------------------------------------------------

int Sprite_ImageLoaded(HTTP_REQ_CONTEXT* request, void* userData, int* mapId)
{
    const auto* load = static_cast<const SpriteLoadRequest*>(userData);
    const int32_t received = request ? request->m_received : 0;
    // The map is built before any check, so failed requests are reported too. status is 0 when
    // bytes arrived and -1 otherwise, and id is -1 without a load record.
    const DsMapEntry entries[4] = {
        {"filename", 0.0, request && request->m_pURL ? request->m_pURL : ""},
        {"id", double(load ? load->index : -1), nullptr},
        {"http_status", double(request ? request->m_httpStatus : 0), nullptr},
        {"status", received > 0 ? 0.0 : -1.0, nullptr},
    };
    *mapId = DsMap_CreateFromEntryArray(4, entries);
    // Every path returns 60.
    if (!request || !load || request->m_httpStatus != 200 || received <= 0 || !request->m_pBuffer) return 60;
    CSprite* sprite = Sprite_Get(load->index);
    if (!sprite) return 60;
    const uint8_t* b = request->m_pBuffer;
    const size_t n = size_t(received);
    const bool precise = load->flags & 1, transparent = load->flags & 2, smooth = load->flags & 4;
    bool ok = false;
    // The format is chosen by the leading bytes (FF D8 FF for JPEG, "GIF8", 0x89 "PNG"); other
    // data leaves ok false.
    if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        ok = sprite->LoadFromJPEG(b, n, load->frames, precise, transparent, smooth, load->xorigin, load->yorigin,
                                  !transparent);
    else if (n >= 4 && memcmp(b, "GIF8", 4) == 0)
        ok = sprite->LoadFromGIF(b, n, load->frames, precise, transparent, smooth, load->xorigin, load->yorigin,
                                 !transparent);
    else if (n >= 4 && b[0] == 0x89 && memcmp(b + 1, "PNG", 3) == 0)
        ok = sprite->LoadFromPNG(b, n, load->frames, precise, transparent, smooth, load->xorigin, load->yorigin,
                                 !transparent);
    // Bind runs even after a failed decode.
    Bind(load->index);
    if (!ok) gMainConsole->Output("Failed to decode data in Sprite_Add %s\n", request->m_pURL ? request->m_pURL : "");
    return 60;
}

void Sprite_ImageRequestFree(HTTP_REQ_CONTEXT* request)
{
    if (!request) return;
    // This frees the SpriteLoadRequest from StartDownload; the pointer is nulled so the context no
    // longer refers to it.
    MEM_FREE(request->m_pUserData);
    request->m_pUserData = nullptr;
}
