#pragma once
// Drawing of the current room as the frame step calls it, and the per-step
// scrolling of the room's legacy backgrounds.

class CRoom;

// Draws the current room through its views and runs the Draw, GUI and pre-
// and post-draw events.
// Stand-in until room drawing lands: nothing is drawn.  The Draw event
// (type 8, subtype 0) runs on every visible live instance of the current
// room, the deepest first (the active list from its tail), when some object
// has a Draw handler; each call is counted for tests.
void DrawRoom();
int Room_StandIn_DrawCount();

// Moves each of the room's eight backgrounds by its horizontal and vertical
// speed (nothing for a null room).
void Room_ScrollBackgrounds(CRoom* room);

// The room's display size from its visible views (or the room's size); the
// renderer is resized when it differs.
// Stand-in until room drawing lands: there is no display to size.
void Room_ApplyDisplaySize();

// The window projection of the GUI passes: the viewport and the 2D view of the
// whole window.
// Stand-in until room drawing lands: the GUI size and offsets are not applied.
void GR_SetWindowProjection();
