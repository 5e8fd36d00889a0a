#include "Files/Graphics/GR_ViewMap.h"

#include "Files/IO/IO_Input.h"

// Stand-in until the view map lands (see the header).
int32_t View_GetMouseRoomX(int device)
{
    return unsigned(device) < unsigned(IO_MOUSE_DEVICES) ? IO_MouseState.x[device] : 0;
}

int32_t View_GetMouseRoomY(int device)
{
    return unsigned(device) < unsigned(IO_MOUSE_DEVICES) ? IO_MouseState.y[device] : 0;
}
