#pragma once
// Window to room coordinates for the mouse.
//
// Stand-in until the view map lands: no view is mapped yet, so a device's
// room position is its window position; devices outside 0..9 read 0.  The
// view map keeps these names and converts through the views drawn last.

#include <cstdint>

int32_t View_GetMouseRoomX(int device);
int32_t View_GetMouseRoomY(int device);
