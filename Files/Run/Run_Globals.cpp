#include "Files/Run/Run_Globals.h"

int New_Room = -1;
