#pragma once
// The three sequences that keep "settings.ini": the default writer, the
// reader of start-up and the writer.  Each opens and closes its own INI
// document.

#include "game/support/Game.h"

// Writes every key's default text.  `keyboardPlayers`: the start-up file,
// which also carries "Gameplay" "Keyboard Players" "-1".
void Setup_Settings_WriteDefaults(const CGameCode& g, bool keyboardPlayers);
// Reads every option into its global (start-up): on the console platform
// "Wave Effect" is not read and the wave effect is on; OPTION_RUMBLE holds
// eight entries, 4 to 7 always 1.
void Setup_Settings_ReadAtStart(const CGameCode& g);
// Writes every option global as text (a fraction with two decimals).
void Setup_Settings_Write(const CGameCode& g);
