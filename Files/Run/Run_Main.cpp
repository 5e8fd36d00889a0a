#include "Files/Run/Run_Main.h"

#include "Files/Code/Console.h"
#include "Files/Run/Run_Globals.h"
#include "Files/Runner/Runner_Globals.h"

// Stand-in until the frame loop lands: start-up ends where the first room
// would start.  Run_Start does not set the running flag, so the run ends at
// once and the runner tears down.
void Run_Start() { gMainConsole->Output("Run_Start: no frame loop yet; the game ends here\n"); }
void Run_Tick() { g_Running = false; }
void EndGame() {}
void Runner_FreeGlobals() { Run_FreeCaptions(); }
void Runner_InitCaptions() {}
void ActiveLists_Reset() {}
void PersistentCarry_Free() {}
void Run_SetGameSpeed(double) {}
