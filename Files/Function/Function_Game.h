#pragma once
// Room and game commands callable from compiled code and the runtime.

// Ends the game at the end of the current step (pending room -100).
void Game_End();
