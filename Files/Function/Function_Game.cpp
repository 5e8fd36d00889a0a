#include "Files/Function/Function_Game.h"

#include "Files/Run/Run_Globals.h"

// Stand-in until the room and game built-ins land.
void Game_End() { New_Room = -100; }
