#pragma once
// The game's options as the rest of the runner sees them.

// The user constants that the game's options declare, in order.
int Options_GetConstantCount();
const char* Options_GetConstantName(int index);

// Stand-in until the options chunk is read: tests and the loader set the
// user constant names here (copied).
void Options_StandIn_SetConstants(const char* const* names, int count);
