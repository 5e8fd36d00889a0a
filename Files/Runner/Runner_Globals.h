#pragma once
// Runner-wide switches set from the command line and the game's options.

// -headless: no window, no boxes.
extern bool g_Headless;
// Error boxes are shown (on by default; -noerrors clears it, reading game
// data sets it again).
extern bool g_ShowErrors;
// The game option that makes every error fatal.
extern bool g_ErrorsAbort;
// The running game was started by another game through the runner's relaunch;
// a fatal error then returns to the launching game instead of exiting.
extern bool g_LaunchedByGame;

// The platform's end-of-run hook (nothing to do on this platform).
void Runner_Exit();

// Steam mode: set by "-steam", by the game data header and when the game was
// started by another game.  Decides whether dll_cdecl and dll_stdcall exist.
extern bool g_SteamMode;
// The game data's new text mode: '#' is an ordinary character in messages.
extern bool g_NewTextMode;
// The script object model is switched on (bit 15 of the header's options).
extern bool g_ObjectMode;
// The instance R-tree option of the game's options: the R-tree is kept, and
// bounding boxes truncate instead of rounding.
extern bool g_RTreeMode;
