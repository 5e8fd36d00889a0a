#pragma once
// The application window's titles and About panel.

// The game's name for the window title and the menus.
void Mac_PropagateGameName(const char* name);
// The About panel's notice and version ("%d.%d.%d").
void Mac_PropagateCopyright(const char* text);
void Mac_PropagateVersion(int major, int minor, int build);
