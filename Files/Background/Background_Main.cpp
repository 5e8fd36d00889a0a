/*
 * Keeps the game's backgrounds in two parallel heap arrays indexed alike: one of CBackground
 * records and one of owned name strings. Background_Load fills them from the game data, using
 * ReadRecord, whose page entries and frame tables point straight into the data buffer, and
 * Background_InitTextures then builds the textures. The run-time functions append slots with
 * NewSlot or refill existing ones through SlotRecord. They load local files at once and addresses
 * through HTTP_Get, whose completion arrives in Background_ImageLoaded. Queries go through
 * ValidSlot, so an empty slot behaves like a missing index.
 */
#include "Files/Background/Background_Main.h"

#include <cstdio>
#include <cstring>

#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/LoadSave.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"

namespace {

// Prefix of every console line about a damaged data file.
const char kDamaged[] = "The game data file is damaged";

// The table: `g_count` slots, each a record (or null) and its name (or
// null); both arrays are resized together.
CBackground** g_slots = nullptr;
char** g_names = nullptr;
int32_t g_count = 0;

void Resize(int32_t count)
{
    const int32_t old = g_count;
    // Only the slots past the old count are nulled below; earlier ones are left as they are.
    MEM_RESIZE(&g_slots, size_t(count) * sizeof(CBackground*));
    MEM_RESIZE(&g_names, size_t(count) * sizeof(char*));
    for (int32_t i = old; i < count; ++i) {
        g_slots[i] = nullptr;
        g_names[i] = nullptr;
    }
    g_count = count;
}

void FreeTable()
{
    // Each record and name is released before the arrays; Background_Load and both clean-up entry
    // points come through here.
    for (int32_t i = 0; i < g_count; ++i) {
        delete g_slots[i];
        MEM_FREE(g_names[i]);
    }
    MEM_FREE(g_slots);
    MEM_FREE(g_names);
    g_slots = nullptr;
    g_names = nullptr;
    g_count = 0;
}

// The range check comes first so g_slots is never read out of bounds; an empty slot counts as
// invalid.
bool ValidSlot(int32_t index) { return index >= 0 && index < g_count && g_slots[index]; }

// A new slot at the end holding an empty record named
// "__newbackground<index>"; its index.
int32_t NewSlot()
{
    // The new index is the old count: with 5 slots, slot 5 is added and named "__newbackground5".
    const int32_t n = g_count;
    Resize(n + 1);
    char text[256];
    snprintf(text, sizeof text, "__newbackground%d", n);
    g_names[n] = String_Duplicate(text);
    g_slots[n] = new CBackground();
    return n;
}

CBackground* SlotRecord(int32_t index)
{
    // Fills an empty slot with a blank record; it does no range check, so callers test the index
    // first.
    if (!g_slots[index]) g_slots[index] = new CBackground();
    return g_slots[index];
}

// Case-sensitive prefix test; anything else is treated as a file path.
bool IsAddress(const char* text) { return strncmp(text, "http://", 7) == 0 || strncmp(text, "https://", 8) == 0; }

void StartDownload(int32_t index, const char* address, bool removeBack, bool smooth, bool preload)
{
    // Allocated here and released by Background_ImageRequestFree through the request's user data.
    // The three options are packed as flags: remove back with preload gives 1 | 4 = 5.
    auto* request = static_cast<BackgroundLoadRequest*>(MEM_ALLOC(sizeof(BackgroundLoadRequest), true));
    *request = BackgroundLoadRequest{index, (removeBack ? 1 : 0) | (smooth ? 2 : 0) | (preload ? 4 : 0)};
    HTTP_Get(address, 0, Background_ImageLoaded, Background_ImageRequestFree, request);
}

// One BGND record into a new CBackground; null, after a console line, when
// the record is damaged.
CBackground* ReadRecord(uint32_t i, uint32_t offset, const GameDataSpan& data)
{
    GameDataReader rd{data};
    const bool newFormat = GameData_IsNewFormat();
    // A record is 20 bytes in the old format and 24 in the new one, where the word at +20 selects
    // the tile set.
    if (!rd.Has(offset, newFormat ? 24 : 20)) {
        gMainConsole->Output("%s: background record %u (offset %u) lies outside the file\n", kDamaged, i, offset);
        return nullptr;
    }
    // Record layout: +0 name offset, +4 transparent, +8 smooth, +12 preload, +16 page entry offset
    // (0 for none).
    const uint32_t entry = rd.U32(offset + 16);
    // Page entries are read in place: inside the file, on an even offset.
    if (entry != 0 && ((entry & 1) != 0 || !rd.Has(entry, sizeof(QKTPageEntry)))) {
        gMainConsole->Output("%s: the page entry of background %u (offset %u) lies outside the file\n", kDamaged, i,
                             entry);
        return nullptr;
    }
    CBackground* b = new CBackground();
    b->m_transparent = rd.U32(offset + 4) != 0;
    b->m_smooth = rd.U32(offset + 8) != 0;
    b->m_preload = rd.U32(offset + 12) != 0;
    if (entry != 0) {
        b->m_pPageEntry = reinterpret_cast<QKTPageEntry*>(const_cast<uint8_t*>(data.base) + entry);
        // The record's size is the entry's untrimmed size, not the stored rectangle.
        b->m_width = b->m_pPageEntry->fullWidth;
        b->m_height = b->m_pPageEntry->fullHeight;
    }
    // In the old format, or with a value below 2 at +20, the record has no tile set and is
    // complete.
    if (!newFormat || rd.I32(offset + 20) < 2) return b;
    if (!rd.Has(offset, 64)) {
        gMainConsole->Output("%s: the tile set of background %u lies past the end of the file\n", kDamaged, i);
        delete b;
        return nullptr;
    }
    b->m_tileWidth = rd.I32(offset + 24);
    b->m_tileHeight = rd.I32(offset + 28);
    b->m_tileHBorder = rd.I32(offset + 32);
    b->m_tileVBorder = rd.I32(offset + 36);
    b->m_tileColumns = rd.I32(offset + 40);
    b->m_framesPerTile = rd.I32(offset + 44);
    b->m_tileCount = rd.I32(offset + 48);
    // The frame length is two 32-bit words, low at +56 and high at +60.
    b->m_frameLength = int64_t(uint64_t(rd.U32(offset + 56)) | uint64_t(rd.U32(offset + 60)) << 32);
    // The frame table is read in place, so it must lie inside the file on a
    // word boundary; negative counts name no table.
    const int64_t entries = int64_t(b->m_tileCount) * int64_t(b->m_framesPerTile);
    const size_t table = size_t(offset) + 64;
    if (b->m_tileCount < 0 || b->m_framesPerTile < 0 || (table & 3) != 0 ||
        uint64_t(entries) * 4 > uint64_t(data.size) || !rd.Has(table, size_t(entries) * 4)) {
        gMainConsole->Output("%s: the tile frames of background %u lie outside the file\n", kDamaged, i);
        delete b;
        return nullptr;
    }
    b->m_pFrameTable = reinterpret_cast<const int32_t*>(data.base + table);
    return b;
}

}  // namespace

// --- Start-up and the end --------------------------------------------------------------------------

void Background_Clear() { FreeTable(); }

bool Background_Load(const uint8_t* payload, size_t size, const GameDataSpan& data)
{
    if (!payload || size < 4) {
        gMainConsole->Output("%s: the background chunk is too short (%zu bytes)\n", kDamaged, size);
        return false;
    }
    const uint32_t n = GameData_ReadU32(payload);
    // The offset list after the count must fit: a 44-byte chunk holds at most (44 - 4) / 4 = 10
    // offsets, and the second test keeps n within int32 for Resize.
    if (n > (size - 4) / 4 || n > 0x7FFFFFFFu) {
        gMainConsole->Output("%s: the background chunk lists %u backgrounds but holds %zu bytes\n", kDamaged, n,
                             size);
        return false;
    }
    // The old table is dropped only after the chunk header has passed its checks.
    FreeTable();
    Resize(int32_t(n));
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t offset = GameData_ReadU32(payload + 4 + 4 * size_t(i));
        // A zero offset leaves the slot empty.
        if (offset == 0) continue;
        CBackground* b = ReadRecord(i, offset, data);
        // A damaged record stops loading at once; the slots read before it stay in the table.
        if (!b) return false;
        bool ok = true;
        // The name offset is the record's first word; a null text is stored as an empty name.
        const char* text = GameData_TextAt(data, GameData_ReadU32(data.base + offset), &ok);
        if (!ok) {
            gMainConsole->Output("%s: the name of background %u lies outside the file\n", kDamaged, i);
            delete b;
            return false;
        }
        MEM_FREE(g_names[i]);
        g_names[i] = String_Duplicate(text ? text : "");
        g_slots[i] = b;
    }
    return true;
}

void Background_InitTextures()
{
    // Page-entry records get texture -1 here; only records owning a bitmap get a texture.
    for (int32_t i = 0; i < g_count; ++i)
        if (CBackground* b = g_slots[i]) b->CreateTexture();
}

void Background_FreeAll() { FreeTable(); }

// --- Queries -----------------------------------------------------------------------------------------

int32_t Background_GetCount() { return g_count; }

bool Background_Exists(int32_t index) { return ValidSlot(index); }

CBackground* Background_Get(int32_t index) { return ValidSlot(index) ? g_slots[index] : nullptr; }

const char* Background_GetName(int32_t index)
{
    return ValidSlot(index) && g_names[index] ? g_names[index] : "<undefined>";
}

int32_t Background_Find(const char* name)
{
    if (!name) return -1;
    // Linear scan from 0 that skips empty slots, so the first match is the lowest index.
    for (int32_t i = 0; i < g_count; ++i)
        if (g_slots[i] && g_names[i] && strcmp(g_names[i], name) == 0) return i;
    return -1;
}

// --- Run-time backgrounds ---------------------------------------------------------------------------

int32_t Background_Add(const char* path, bool removeBack, bool smooth, bool preload)
{
    if (!path) return -1;
    if (IsAddress(path)) {
        // The slot exists before the download starts, so its index can be returned at once.
        const int32_t n = NewSlot();
        StartDownload(n, path, removeBack, smooth, preload);
        return n;
    }
    char resolved[1024];
    // A path that cannot be located adds no slot.
    if (!LoadSave_Locate(path, resolved, sizeof resolved)) return -1;
    const int32_t n = NewSlot();
    // Alpha is kept exactly when the back is not removed.
    g_slots[n]->LoadFromFile(resolved, removeBack, smooth, preload, !removeBack);
    return n;
}

int32_t Background_AddAlpha(const char* path, bool preload)
{
    if (!path) return -1;
    char resolved[1024];
    if (!LoadSave_Locate(path, resolved, sizeof resolved)) return -1;
    const int32_t n = NewSlot();
    // Always transparent with its own alpha, and never smooth.
    g_slots[n]->LoadFromFile(resolved, true, false, preload, true);
    return n;
}

bool Background_Replace(int32_t index, const char* path, bool removeBack, bool smooth, bool preload)
{
    if (index < 0 || index >= g_count || !path) return false;
    if (IsAddress(path)) {
        // Makes sure the slot holds a record for the download to fill; the current image stays
        // until then.
        SlotRecord(index);
        StartDownload(index, path, removeBack, smooth, preload);
        return false;
    }
    char resolved[1024];
    if (!LoadSave_Locate(path, resolved, sizeof resolved)) return false;
    SlotRecord(index)->LoadFromFile(resolved, removeBack, smooth, preload, !removeBack);
    return true;
}

bool Background_ReplaceAlpha(int32_t index, const char* path, bool preload)
{
    if (index < 0 || index >= g_count || !path) return false;
    char resolved[1024];
    if (!LoadSave_Locate(path, resolved, sizeof resolved)) return false;
    SlotRecord(index)->LoadFromFile(resolved, true, false, preload, true);
    return true;
}

bool Background_Delete(int32_t index)
{
    // The slot and the count remain, so later indexes do not move, and NewSlot never hands this
    // index out again.
    if (!ValidSlot(index)) return false;
    delete g_slots[index];
    g_slots[index] = nullptr;
    MEM_FREE(g_names[index]);
    g_names[index] = nullptr;
    return true;
}

int32_t Background_Duplicate(int32_t index)
{
    if (!ValidSlot(index)) return -1;
    const int32_t n = NewSlot();
    // Assign shares a page entry, and MakeOwnBitmap then reads its pixels into a bitmap of the
    // copy's own. When the source owns a bitmap, Assign has already copied it and MakeOwnBitmap
    // returns false without change.
    g_slots[n]->Assign(g_slots[index]);
    g_slots[n]->MakeOwnBitmap();
    return n;
}

bool Background_Assign(int32_t destination, int32_t source)
{
    if (!ValidSlot(source) || destination < 0 || destination >= g_count) return false;
    // An empty destination gets a record first; a source equal to the destination is left
    // unchanged.
    SlotRecord(destination)->Assign(g_slots[source]);
    return true;
}

int32_t Background_CreateEmpty() { return NewSlot(); }

// --- Downloads ---------------------------------------------------------------------------------------

int Background_ImageLoaded(HTTP_REQ_CONTEXT* request, void* userData, int* mapId)
{
    const auto* load = static_cast<const BackgroundLoadRequest*>(userData);
    const int32_t received = request ? request->m_received : 0;
    const char* address = request && request->m_pURL ? request->m_pURL : "";
    // The map is built before any check, so the event carries it for failed downloads too; status
    // is 0 when bytes arrived, else -1.
    const DsMapEntry entries[4] = {
        {"filename", 0.0, address},
        {"id", double(load ? load->index : -1), nullptr},
        {"http_status", double(request ? request->m_httpStatus : 0), nullptr},
        {"status", received > 0 ? 0.0 : -1.0, nullptr},
    };
    *mapId = DsMap_CreateFromEntryArray(4, entries);
    // Every outcome returns 60, the image-loaded event; only a 200 reply with a body loads pixels.
    if (!request || !load || request->m_httpStatus != 200 || received <= 0 || !request->m_pBuffer) return 60;
    // The slot is looked up again here, so a background deleted during the download gets nothing.
    if (CBackground* b = Background_Get(load->index)) {
        const bool removeBack = load->flags & 1;
        b->LoadFromData(request->m_pBuffer, size_t(received), address, removeBack, load->flags & 2, load->flags & 4,
                        !removeBack);
    }
    return 60;
}

void Background_ImageRequestFree(HTTP_REQ_CONTEXT* request)
{
    if (!request) return;
    // Releases the BackgroundLoadRequest from StartDownload and clears the pointer so the request
    // keeps no freed address.
    MEM_FREE(request->m_pUserData);
    request->m_pUserData = nullptr;
}
