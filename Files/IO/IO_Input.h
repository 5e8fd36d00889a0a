#pragma once
// Keyboard and mouse input state.

class IniFile;

// Clears all keyboard and mouse input state.
void IO_Clear();

// Stand-in until the input state lands: start-up (IO_Init), end of run
// (IO_Shutdown: gamepads, record/playback file, virtual buttons) and the
// on-screen buttons of options.ini.
void IO_Init();
void IO_Shutdown();
void IO_LoadVirtualButtons(IniFile* ini);
