#include "Files/IO/IO_Input.h"

// Stand-in until the input state lands: there is no state to clear yet.
void IO_Clear() {}
void IO_Init() {}
void IO_Shutdown() {}
void IO_LoadVirtualButtons(IniFile*) {}
