#include "Files/Room/Room_Draw.h"

#include "Files/Graphics/GR_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Room/Room_Class.h"

namespace {
int g_drawCount = 0;
}  // namespace

// Stand-in until room drawing lands (see the header).
void DrawRoom()
{
    ++g_drawCount;
    CRoom* room = Run_Room;
    if (!room || Object_GetEventList(EVENT_DRAW, 0).count == 0) return;
    for (CInstance* inst = room->m_Active.last; inst;) {
        CInstance* previous = inst->i_active_prev;
        if (inst->i_visible && inst->IsLive()) PerformEventForInstance(inst, inst, EVENT_DRAW, 0);
        inst = previous;
    }
}

int Room_StandIn_DrawCount() { return g_drawCount; }

void Room_ScrollBackgrounds(CRoom* room)
{
    if (!room) return;
    for (CRoomBackground* b : room->m_pBackgrounds) {
        if (!b) continue;
        b->x += b->hspeed;
        b->y += b->vspeed;
    }
}

// Stand-in until room drawing lands.
void Room_ApplyDisplaySize() {}

// Stand-in until room drawing lands (see the header).
void GR_SetWindowProjection()
{
    const int w = GR_Window_GetWidth(), h = GR_Window_GetHeight();
    GR_D3D_SetViewport(0, 0, w, h);
    GR_D3D_SetViewArea(0.0f, 0.0f, float(w), float(h), 0.0f);
}
