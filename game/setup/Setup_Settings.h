#pragma once
// The three sequences that keep "settings.ini": the default writer, the
// reader of start-up and the writer.  Each opens and closes its own INI
// document.

#include "game/support/Game.h"

// The rows of the table of window sizes ("Resolution" 0 to 5).
constexpr int kSetupResolutionRows = 6;

// Writes every key's default text.  `keyboardPlayers`: the start-up file,
// which also carries "Gameplay" "Keyboard Players" "-1".
void Setup_Settings_WriteDefaults(const CGameCode& g, bool keyboardPlayers);
// Reads every option into its global (start-up): on the console platform
// "Wave Effect" is not read and the wave effect is on; OPTION_RUMBLE holds
// eight entries, 4 to 7 always 1.  A value that is not a number within its
// option's range (switches 0 or 1, volumes 0 to 100, "Resolution" -1 or a
// row of the table, "Scaling Mode" -1, 0 or 1, "AA" 0, 2, 4 or 8) reads as
// the option's default.
void Setup_Settings_ReadAtStart(const CGameCode& g);
// Writes every option global as text (a fraction with two decimals).
void Setup_Settings_Write(const CGameCode& g);
