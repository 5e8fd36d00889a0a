#pragma once
// The room table: the rooms read from the ROOM chunk (resource rooms, one
// CRoom per room index, null for an empty slot) with their names, the room
// order from the game data header, and the run-time additions (room_add,
// room_duplicate, room_assign).  Also the display values that room drawing
// and the GUI layer share, reset at the start of every chunk walk.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"
#include "Files/Room/Room_Class.h"

// Start of the chunk walk: the table, names and order become empty (their
// previous contents are freed by Room_FreeAll, not here) and the display
// values return to their defaults.
void Room_ResetGlobals();
// Reads the ROOM chunk: a u32 count and count u32 record offsets (0: empty
// slot).  False, with a console line, for a chunk or record that does not lie
// inside the data; the rooms read before it stay in the table.
bool Room_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// The header's room order: `count` little-endian u32 room indices (the bytes
// are inside the game data).
void Room_LoadOrder(const uint8_t* indices, uint32_t count);
// Preparation step of PrepareGame; nothing to do.
bool Room_Prepare();

int32_t Room_Count();
bool Room_Exists(int32_t index);
// The resource room, or null when the index is outside the table (or the
// slot is empty).
CRoom* Room_Get(int32_t index);
// The room's name, or "<undefined>" for an index without a room.
const char* Room_GetName(int32_t index);
// The first index whose room exists and whose name equals the text exactly,
// or -1.
int32_t Room_Find(const char* name);

// The room order.  First and last are -1 for an empty order.
int32_t Room_First();
int32_t Room_Last();
// The entry after / before the room in the order; -1 for an order of fewer
// than two rooms; a room not found answers the order's second entry (next) or
// its second-to-last (previous).
int32_t Room_Next(int32_t room);
int32_t Room_Previous(int32_t room);
int32_t Room_OrderCount();
int32_t Room_GetOrder(int32_t position);

// A new empty room at the end of the table, named "__newroom%d" with the
// number of names; not added to the order.  Its index.
int32_t Room_Add();
// A copy of the room (private instance and tile lists) at the end of the
// table, named "__newroom%d" with the number of rooms; -1 when the index has
// no room.  Not added to the order.
int32_t Room_Duplicate(int32_t index);
// The slot at `index` gets a new room copied from `source` (the name stays);
// false unless both rooms exist.
bool Room_Assign(int32_t index, int32_t source);

// Clears the current room, deletes every room of the table, frees the order
// and the names.
void Room_FreeTable();
// Room_FreeTable and the layer pools (end of run).
void Room_FreeAll();

// --- Display values shared by room drawing and the GUI layer ---------------------------------
// The port scales: how much larger the application surface is than the area
// the visible views' ports span (1 without views); the frame drawing sets
// them and the window-to-room mapping divides by them.
extern float g_DisplayScaleX, g_DisplayScaleY;
extern int32_t g_DisplayOffsetX, g_DisplayOffsetY;
// display_set_gui_size (-1: follow the window), display_set_gui_maximise, and
// the GUI offsets (2147483648.0 when none was given) and scales.
extern int32_t g_GuiWidth, g_GuiHeight;
extern bool g_GuiMaximise;
extern float g_GuiOffsetX, g_GuiOffsetY;
extern float g_GuiScaleX, g_GuiScaleY;
// Set while the Draw GUI events run.
extern bool g_DrawingGui;
constexpr float GUI_NO_OFFSET = 2147483648.0f;

// --- Views and cameras (Files/Room/Room_Camera.cpp) --------------------------------------------
// The reset of the 32 view-mapping entries (core initialisation).
void View_ResetAll();
// Start of the chunk walk (layer mode): empties the camera manager and makes
// the default camera.
void CameraManager_Clear();
void Room_CreateDefaultCamera();
// A camera made from a view record; its id, -1 for none.
int32_t CameraManager_CreateCameraFromView(const CView& view);
// A clone of a camera; the clone's id, -1 for none.
int32_t CameraManager_CloneCamera(int32_t cameraId);
void CameraManager_DestroyCamera(int32_t cameraId);
// Layer mode, room start and end: the camera manager's held instance
// (position 0, 0, id 0, object -1) is made when missing, or destroyed.
void CameraManager_CreateHeldObject();
void CameraManager_ReleaseHeldObject();
// A copy of the camera's inverse view-projection matrix (4 x 4 floats,
// row-major, translation in the last row); false when there is no such
// camera.
bool CameraManager_GetViewProjMat(int32_t cameraId, float matrix[16]);

// The window colour (alpha forced to 0xFF).
void SetWindowColour(uint32_t colour);
uint32_t GetWindowColour();
