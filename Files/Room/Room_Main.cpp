#include "Files/Room/Room_Main.h"

#include <vector>

#include "Files/Room/Room_Class.h"

// Stand-in until rooms exist: the room order and the two last ids are kept
// so that the loader's header reading can be checked; the ROOM chunk is
// accepted unread.
namespace {
std::vector<int32_t> g_roomOrder;
int32_t g_lastTileId = 10000000;
uint32_t g_windowColour = 0xFFFFFFFF;
}  // namespace

void Room_ResetGlobals() {}
bool Room_Load(const uint8_t*, size_t, const GameDataSpan&) { return true; }

void Room_LoadOrder(const uint8_t* indices, uint32_t count)
{
    g_roomOrder.clear();
    for (uint32_t i = 0; i < count; ++i) g_roomOrder.push_back(GameData_ReadI32(indices + 4 * i));
}

void Room_SetLastTileId(int32_t id) { g_lastTileId = id; }
void Room_Prepare() {}
void Room_FreeAll() { g_roomOrder.clear(); }
void View_ResetAll() {}
void CameraManager_Clear() {}
void Room_CreateDefaultCamera() {}

void SetWindowColour(uint32_t colour) { g_windowColour = (colour & 0xFFFFFF) | 0xFF000000u; }
uint32_t GetWindowColour() { return g_windowColour & 0xFFFFFF; }

// Stand-in readers for tests of the header.
int Room_StandIn_GetOrderCount() { return int(g_roomOrder.size()); }
int32_t Room_StandIn_GetOrder(int i) { return i >= 0 && i < int(g_roomOrder.size()) ? g_roomOrder[size_t(i)] : -1; }
int32_t Room_StandIn_GetLastInstanceId() { return Room_GetLastInstanceId(); }
int32_t Room_StandIn_GetLastTileId() { return g_lastTileId; }
