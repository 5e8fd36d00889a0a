#include "Files/Path/Path_Main.h"

// Stand-in until paths exist: the table stays empty and the PATH chunk is
// accepted unread.
void Path_Init() {}
void Path_Clear() {}
bool Path_Load(const uint8_t*, size_t, const GameDataSpan&) { return true; }
void Path_FreeAll() {}
