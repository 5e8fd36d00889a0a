#include "Files/Room/Room_Main.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Code/Code_Main.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Platform/MemoryManager.h"

float g_DisplayScaleX = 1.0f, g_DisplayScaleY = 1.0f;
int32_t g_DisplayOffsetX = 0, g_DisplayOffsetY = 0;
int32_t g_GuiWidth = -1, g_GuiHeight = -1;
bool g_GuiMaximise = false;
float g_GuiOffsetX = GUI_NO_OFFSET, g_GuiOffsetY = GUI_NO_OFFSET;
float g_GuiScaleX = 1.0f, g_GuiScaleY = 1.0f;
bool g_DrawingGui = false;

namespace {

std::vector<CRoom*> g_rooms;
std::vector<char*> g_names;  // memory-manager texts, null for an empty slot
std::vector<int32_t> g_order;
// Creation code of rooms dropped from the table while the game runs: a
// run-time copy of the dropped room may still run it, so it lives until the
// table is freed.
std::vector<CCode*> g_retiredCode;
uint32_t g_windowColour = 0xFFFFFFFF;

const char kUndefined[] = "<undefined>";

char* NewRoomName(size_t number)
{
    char text[32];
    snprintf(text, sizeof text, "__newroom%zu", number);
    return String_Duplicate(text);
}

// Deletes a room of the table, keeping its creation code for its run-time
// copies.
void DropRoom(CRoom* room)
{
    if (!room) return;
    if (room->m_ownsCode && room->m_pCode) {
        g_retiredCode.push_back(room->m_pCode);
        room->m_ownsCode = false;
    }
    room->Free();
    delete room;
}

}  // namespace

void Room_ResetGlobals()
{
    // Mended: the previous table was only forgotten here, so a second chunk
    // walk leaked every room and name of the first.
    Room_FreeTable();
    g_DisplayScaleX = g_DisplayScaleY = 1.0f;
    g_DisplayOffsetX = g_DisplayOffsetY = 0;
    g_GuiWidth = g_GuiHeight = -1;
    g_GuiMaximise = false;
    g_GuiOffsetX = g_GuiOffsetY = GUI_NO_OFFSET;
    g_GuiScaleX = g_GuiScaleY = 1.0f;
    g_DrawingGui = false;
}

bool Room_Load(const uint8_t* payload, size_t size, const GameDataSpan& data)
{
    if (!payload || size < 4) {
        gMainConsole->Output("The room chunk is damaged: it holds %zu bytes\n", size);
        return false;
    }
    uint32_t count = GameData_ReadU32(payload);
    if (count > (size - 4) / 4) {
        gMainConsole->Output("The room chunk is damaged: it lists %u rooms but holds %zu bytes\n", count, size);
        return false;
    }
    for (CRoom* r : g_rooms) DropRoom(r);
    for (char* n : g_names) MEM_FREE(n);
    g_rooms.assign(count, nullptr);
    g_names.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = GameData_ReadU32(payload + 4 + 4 * size_t(i));
        if (at == 0) continue;
        if (at >= data.size) {
            gMainConsole->Output("The room chunk is damaged: room %u (offset %u) lies outside the file\n", i, at);
            return false;
        }
        CRoom* room = new CRoom();
        if (!room->ReadRecord(data.base + at, data)) {
            gMainConsole->Output("The room chunk is damaged: room %u cannot be read\n", i);
            delete room;
            return false;
        }
        g_rooms[i] = room;
        g_names[i] = String_Duplicate(room->m_pName ? room->m_pName : "");
    }
    return true;
}

void Room_LoadOrder(const uint8_t* indices, uint32_t count)
{
    g_order.clear();
    g_order.shrink_to_fit();
    for (uint32_t i = 0; i < count; ++i) g_order.push_back(GameData_ReadI32(indices + 4 * size_t(i)));
}

bool Room_Prepare() { return true; }

int32_t Room_Count() { return int32_t(g_rooms.size()); }

bool Room_Exists(int32_t index) { return Room_Get(index) != nullptr; }

CRoom* Room_Get(int32_t index)
{
    if (index < 0 || size_t(index) >= g_rooms.size()) return nullptr;
    return g_rooms[size_t(index)];
}

const char* Room_GetName(int32_t index)
{
    if (!Room_Exists(index) || !g_names[size_t(index)]) return kUndefined;
    return g_names[size_t(index)];
}

int32_t Room_Find(const char* name)
{
    if (!name) return -1;
    for (size_t i = 0; i < g_rooms.size(); ++i)
        if (g_rooms[i] && g_names[i] && strcmp(g_names[i], name) == 0) return int32_t(i);
    return -1;
}

// Mended: the first and last of an empty order were read out of range; they
// are -1, like next and previous of an order too short to step through.
int32_t Room_First() { return g_order.empty() ? -1 : g_order.front(); }
int32_t Room_Last() { return g_order.empty() ? -1 : g_order.back(); }

int32_t Room_Next(int32_t room)
{
    size_t n = g_order.size();
    if (n < 2) return -1;
    for (size_t i = n - 1; i-- > 0;)
        if (g_order[i] == room) return g_order[i + 1];
    return g_order[1];
}

int32_t Room_Previous(int32_t room)
{
    size_t n = g_order.size();
    if (n < 2) return -1;
    for (size_t i = 1; i < n; ++i)
        if (g_order[i] == room) return g_order[i - 1];
    return g_order[n - 2];
}

int32_t Room_OrderCount() { return int32_t(g_order.size()); }

int32_t Room_GetOrder(int32_t position)
{
    if (position < 0 || size_t(position) >= g_order.size()) return -1;
    return g_order[size_t(position)];
}

int32_t Room_Add()
{
    char* name = NewRoomName(g_names.size());
    CRoom* room = new CRoom();
    room->InitAsNew();
    room->m_pName = String_Duplicate(name);
    // The two arrays keep one length: a table whose names ran ahead (never
    // here) would still give the room the next slot of both.
    g_names.resize(g_rooms.size());
    g_names.push_back(name);
    g_rooms.push_back(room);
    return int32_t(g_rooms.size() - 1);
}

int32_t Room_Duplicate(int32_t index)
{
    CRoom* source = Room_Get(index);
    if (!source) return -1;
    char* name = NewRoomName(g_rooms.size());
    CRoom* room = new CRoom();
    room->m_privateLists = true;
    room->CopyFrom(source, false);
    room->m_pName = String_Duplicate(name);
    g_names.resize(g_rooms.size());
    g_names.push_back(name);
    g_rooms.push_back(room);
    return int32_t(g_rooms.size() - 1);
}

bool Room_Assign(int32_t index, int32_t sourceIndex)
{
    CRoom* target = Room_Get(index);
    CRoom* source = Room_Get(sourceIndex);
    if (!target || !source) return false;
    // The new room gets private copies of the source's instance and tile
    // records, which the room's next start places like any room's.  Placing
    // the instances at once would put them in InstanceIdMap and their types'
    // lists but in no running room, where they would receive events without
    // ever being created.
    CRoom* room = new CRoom();
    room->m_privateLists = true;
    room->CopyFrom(source, false);
    room->m_pName = String_Duplicate(target->m_pName);
    g_rooms[size_t(index)] = room;
    DropRoom(target);
    return true;
}

void Room_FreeTable()
{
    SetCurrentRoom(nullptr, -1);
    for (CRoom* room : g_rooms) DropRoom(room);
    g_rooms.clear();
    g_rooms.shrink_to_fit();
    for (char* name : g_names) MEM_FREE(name);
    g_names.clear();
    g_names.shrink_to_fit();
    g_order.clear();
    g_order.shrink_to_fit();
    for (CCode* code : g_retiredCode) delete code;
    g_retiredCode.clear();
    g_retiredCode.shrink_to_fit();
}

void Room_FreeAll()
{
    Room_FreeTable();
    Layer_FreePools();
}

// --- Views and cameras -------------------------------------------------------------------------

void SetWindowColour(uint32_t colour) { g_windowColour = (colour & 0xFFFFFF) | 0xFF000000u; }
uint32_t GetWindowColour() { return g_windowColour & 0xFFFFFF; }
