/*
 * Defines the frame loop's run-wide state: no room change pending, pass stamp starting at zero.
 */
#include "Files/Run/Run_Globals.h"

int New_Room = -1;
uint64_t g_PassStamp = 0;
