#include "Files/Run/Run_Command.h"

#include <cstdio>

#include "Files/Code/Code_Error.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Globals.h"

// Stand-in until the frame loop's commands land (see the header).
void Command_RoomGoto(int32_t room)
{
    New_Room = room;
    g_TransitionKind = 0;
    if (!Room_Exists(room)) {
        char message[64];
        snprintf(message, sizeof message, "Unexisting room number: %d", room);
        Error_Report(message, true);
        New_Room = -400;
    }
}
