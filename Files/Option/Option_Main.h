#pragma once
// The game's options: the [Mac] section of "options.ini" (read once at
// start-up) and the options chunk OPTN of the game data (read at every chunk
// walk).

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

class IniFile;

// The settings of the OPTN chunk.  Fields marked "stored" are kept at their
// places so that both layouts read correctly; nothing in the runner acts on
// them.
struct GameOptions {
    bool fullScreen;          // false in a window
    bool newAudioEngine;      // SOND, AGRP, AUDO go to the audio engine
    bool showCursor;
    uint32_t windowColour;    // 0x00BBGGRR
    bool changeDisplay;       // set the display mode before graphics start
    bool errorsAbort;         // every runtime error is fatal
    bool unsetVariableError;  // reading a never-set instance variable fails
    bool rtreeCollisions;     // collisions and queries use the instance R-tree
    // Stored: old layout +4, +12, +20 (reset 100), +24, +28, +40, +44, +48,
    // +52, +56, +60..+80 (six, reset true), +84, +88, +92 (reset true), +104
    // (a text in the game data), +108, +112 (reset 255), +116 (reset true),
    // +124, +136; the new layout's bits and values map onto the same fields.
    bool flag4, flag12;
    int32_t value20;
    bool flag24, flag28;
    int32_t value40, value44, value48;
    bool flag52;
    int32_t value56;
    bool sixFlags[6];
    int32_t value84;
    bool flag88, flag92;
    const char* text104;
    bool flag108;
    int32_t flag112;
    bool flag116, flag124, flag136;
    bool bit24, bit25;
    bool moreFlags[4];  // new layout bits 15..18 and 20 (one shared slot)
    int32_t newValues[6];  // new layout +16, +24..+40
};
extern GameOptions g_GameOptions;

// options.ini [Mac]: the identity keys, the orientation flags, Debug, Trace.
void Options_ReadMacSection(IniFile* ini);
// The identity keys alone ("DisplayName", "Copyright", "MajorVersion",
// "MinorVersion", "BuildVersion").
void Options_ReadIdentity(IniFile* ini);
// Forgets what an earlier options.ini gave (before a game's file is read).
void Options_ClearMacSection();
// What options.ini gave.
const char* Options_GetDisplayName();  // null when not given
const char* Options_GetCopyright();
void Options_GetVersion(int* major, int* minor, int* build);
// Orientation flags (landscape, landscape flipped, portrait, portrait
// flipped): true when the key is missing.
bool Options_GetOrientation(int which);

// The defaults of every chunk walk (also turns the show-errors setting on).
void Options_Reset();

// Reads the OPTN chunk (old layout when the first word is not negative).
// OPTIONS_IGNORED: a new layout whose version word is not 2 (nothing read);
// OPTIONS_DAMAGED: the chunk or a text it points at does not fit the data.
enum OptionsLoadResult { OPTIONS_LOADED = 1, OPTIONS_IGNORED = 0, OPTIONS_DAMAGED = -1 };
OptionsLoadResult Options_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// The chunk walk's reader: false only for a damaged chunk.
bool Options_LoadChunk(const uint8_t* payload, size_t size, const GameDataSpan& data);

// The user constants that the game's options declare, in order.
int Options_GetConstantCount();
const char* Options_GetConstantName(int index);
const char* Options_GetConstantValue(int index);
// "VersionMajor" and "VersionMinor" of the user constants.
int Options_GetGameMajorVersion();
int Options_GetGameMinorVersion();
// Forgets both constant lists.
void Options_FreeConstants();

// Tests: sets the user constant names (copied), values none.
void Options_StandIn_SetConstants(const char* const* names, int count);
