#pragma once
// Keyboard and mouse input state.

// Clears all keyboard and mouse input state.
void IO_Clear();
