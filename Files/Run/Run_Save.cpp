#include "Files/Run/Run_Save.h"

// Stand-in until game save and load land (see the header).
bool Game_LoadPending() { return false; }
