#include "Files/TimeLine/TimeLine_Main.h"

// Stand-in until timelines exist: the table stays empty and the TMLN chunk
// is accepted unread.
void TimeLine_ResetTable() {}
bool TimeLine_Load(const uint8_t*, size_t, const GameDataSpan&) { return true; }
bool TimeLine_Prepare() { return true; }
void TimeLine_ClearTable() {}
void TimeLine_FreeAll() {}
